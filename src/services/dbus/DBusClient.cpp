/*
 * Supplies the system bus connection that the service clients share.
 */
#include "DBusClient.h"

QDBusConnection dbusClient()
{
    return QDBusConnection::systemBus();
}
