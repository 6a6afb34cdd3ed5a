#include "ServiceNotifier.h"

#include "core/Diagnostics.h"

#include <QQuickWindow>
#include <systemd/sd-daemon.h>

#include <algorithm>

ServiceNotifier::ServiceNotifier(QObject *parent)
    : QObject(parent)
{
    uint64_t usec = 0;
    // > 0 only when WATCHDOG_USEC is set (and WATCHDOG_PID, if set, is ours).
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        m_watchdogUsec = qint64(usec);
        // Half the interval, as sd_watchdog_enabled(3) advises; a precise
        // timer, since a coarse one may fire 5 % late.
        const qint64 ms = std::max<qint64>(1, qint64(usec / 2000));
        m_ping.setTimerType(Qt::PreciseTimer);
        m_ping.setInterval(int(std::min<qint64>(ms, 24 * 3600 * 1000)));
        connect(&m_ping, &QTimer::timeout, this, &ServiceNotifier::ping);
        m_ping.start();
    }
}

void ServiceNotifier::readyAtFirstFrame(QQuickWindow *window)
{
    if (m_ready || !window)
        return;
    // frameSwapped comes from the render thread where there is one: queued
    // to this thread.
    m_firstFrame = connect(window, &QQuickWindow::frameSwapped, this, [this] {
        disconnect(m_firstFrame);
        notifyReady();
    }, Qt::QueuedConnection);
}

void ServiceNotifier::notifyReady()
{
    if (m_ready)
        return;
    m_ready = true;
    // Returns 0 without NOTIFY_SOCKET: not started by systemd.
    const int sent = sd_notify(0, "READY=1\nSTATUS=Showing the shell");
    if (sent > 0)
        diagnostic(QStringLiteral("first frame shown; told systemd the shell is ready"));
    else if (sent < 0)
        diagnostic(QStringLiteral("could not tell systemd the shell is ready (error %1)").arg(-sent));
    Q_EMIT ready();
    // A ping at once, so the watchdog counts from the first frame.
    if (m_watchdogUsec > 0)
        ping();
}

void ServiceNotifier::ping()
{
    sd_notify(0, "WATCHDOG=1");
}
