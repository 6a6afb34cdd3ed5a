#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QQuickWindow;

// Tells systemd, when it started the shell as a Type=notify service, that the
// shell is up (once a window has shown its first frame) and that its event
// loop still runs: the watchdog is pinged by a timer of the GUI thread at half
// the service's WatchdogSec, so a blocked GUI thread stops the pings and
// systemd kills and restarts the shell. Outside systemd (no NOTIFY_SOCKET,
// no WATCHDOG_USEC) it does nothing.
class ServiceNotifier : public QObject
{
    Q_OBJECT
public:
    // Reads the watchdog's interval from the environment and starts pinging.
    explicit ServiceNotifier(QObject *parent = nullptr);

    // READY=1 at `window`'s next frame: call it before the window shows.
    void readyAtFirstFrame(QQuickWindow *window);

    bool isReady() const { return m_ready; }
    // 0 when systemd watches no watchdog for this process.
    qint64 watchdogIntervalUsec() const { return m_watchdogUsec; }
    int pingIntervalMs() const { return m_ping.interval(); }

Q_SIGNALS:
    void ready();

private:
    void notifyReady();
    void ping();

    QTimer m_ping;
    qint64 m_watchdogUsec = 0;
    bool m_ready = false;
    QMetaObject::Connection m_firstFrame;
};
