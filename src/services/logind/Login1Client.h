#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <chrono>

// Client of systemd-logind's manager (org.freedesktop.login1 on the system
// bus), for restarting and switching off the device.
//
// Calls are sent asynchronously and never awaited: nobody waits for a
// restart. A refused or failed call only logs one warning line.
class Login1Client : public QObject
{
    Q_OBJECT
public:
    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;

    enum class Method { Reboot, PowerOff };

    explicit Login1Client(const QDBusConnection &bus, QObject *parent = nullptr);

    static QString methodName(Method method);

    // Sends Reboot(true) or PowerOff(true) now; true lets logind ask its
    // authorisation agent.
    void call(Method method);

    // Sends the call after delay(). Every request has its own timer, owned
    // here, so it fires even when the screen that asked is gone.
    void callLater(Method method);

    std::chrono::milliseconds delay() const { return m_delay; }
    // For tests; five seconds otherwise.
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_delay { 5000 };
};

// The process-wide logind client on dbusClient(), created on first use and
// never released.
Login1Client &login1Client();
