#include "Login1Client.h"
#include "services/dbus/DBusClient.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QTimer>

const QString Login1Client::serviceName = QStringLiteral("org.freedesktop.login1");
const QString Login1Client::objectPath = QStringLiteral("/org/freedesktop/login1");
const QString Login1Client::interfaceName = QStringLiteral("org.freedesktop.login1.Manager");

Login1Client::Login1Client(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus) { }

QString Login1Client::methodName(Method method)
{
    return method == Method::Reboot ? QStringLiteral("Reboot") : QStringLiteral("PowerOff");
}

void Login1Client::call(Method method)
{
    const QString member = methodName(method);
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, member);
    message << true;
    // The reply is only looked at to log a failure.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [member](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        if (!finished->isError())
            return;
        const QDBusError error = finished->error();
        // One line, whatever the service put in its message.
        QString text = error.message();
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        qWarning().noquote() << "logind:" << member << "failed:" << error.name() << text;
    });
}

void Login1Client::callLater(Method method)
{
    // Precise: a coarse timer may fire a little before the time announced.
    QTimer::singleShot(m_delay, Qt::PreciseTimer, this, [this, method] { call(method); });
}

Login1Client &login1Client()
{
    // Deliberately leaked, like the other service clients: pending timers
    // must outlive every screen.
    static auto *client = new Login1Client(dbusClient());
    return *client;
}
