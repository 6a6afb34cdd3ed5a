#pragma once

#include <QDBusConnection>

// The shared connection to the system bus (dbusClient): QtDBus keeps one
// per process, opened on first use.
QDBusConnection dbusClient();
