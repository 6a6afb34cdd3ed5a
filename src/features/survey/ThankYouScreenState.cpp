/*
 * Ends the thank-you screen once, by button or by timer: both go through goHome(), and m_done
 * blocks whatever comes later.
 */
#include "ThankYouScreenState.h"

ThankYouScreenState::ThankYouScreenState(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultAutoReturnMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The single-shot timer is already inactive here, so left() will not report the change.
        Q_EMIT waitingChanged();
        goHome();
    });
}

void ThankYouScreenState::setAutoReturnMs(int ms)
{
    if (ms == m_timer.interval())
        return;
    m_timer.setInterval(ms);
    Q_EMIT autoReturnMsChanged();
}

void ThankYouScreenState::shown()
{
    if (m_started || m_done)
        return;
    m_started = true;
    m_timer.start();
    Q_EMIT waitingChanged();
}

void ThankYouScreenState::finish()
{
    goHome();
}

void ThankYouScreenState::left()
{
    m_done = true;
    if (m_timer.isActive()) {
        m_timer.stop();
        Q_EMIT waitingChanged();
    }
}

void ThankYouScreenState::goHome()
{
    if (m_done)
        return;
    // Sets m_done before signalling, so homeRequested goes out at most once.
    left();
    Q_EMIT homeRequested();
}
