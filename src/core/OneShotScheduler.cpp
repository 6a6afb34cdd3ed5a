#include "OneShotScheduler.h"

#include "Clock.h"

#include <algorithm>

OneShotScheduler::OneShotScheduler(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    // Coarse timers may wake several seconds early or late on long waits.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &OneShotScheduler::check);
    // Re-check from the event loop, never inside whoever moved the clock.
    connect(&Clock::instance(), &Clock::jumped, this, [this] {
        if (m_armed)
            m_timer.start(0);
    });
}

void OneShotScheduler::arm(qint64 atMs, std::function<void()> action)
{
    m_action = std::move(action);
    m_targetMs = atMs;
    m_armed = true;
    m_timer.start(0);
}

void OneShotScheduler::cancel()
{
    m_armed = false;
    m_action = nullptr;
    m_timer.stop();
}

void OneShotScheduler::check()
{
    if (!m_armed)
        return;
    const qint64 remaining = m_targetMs - Clock::instance().nowMs();
    if (remaining > 0) {
        m_timer.start(int(std::min<qint64>(remaining, maxChunkMs)));
        return;
    }
    // Disarm before running: the action may re-arm or cancel this scheduler.
    m_armed = false;
    const auto action = std::move(m_action);
    m_action = nullptr;
    if (action)
        action();
    Q_EMIT fired();
}

OneShotScheduler *OneShotScheduler::runAt(qint64 atMs, QObject *parent, std::function<void()> action)
{
    auto *scheduler = new OneShotScheduler(parent);
    connect(scheduler, &OneShotScheduler::fired, scheduler, &QObject::deleteLater);
    scheduler->arm(atMs, std::move(action));
    return scheduler;
}
