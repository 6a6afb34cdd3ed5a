/*
 * Serves wall and monotonic time from the system, or from two frozen values while m_fixed is set.
 * The setters change the state first and emit jumped() last, so a slot that reads the clock
 * already gets the new time.
 */
#include "Clock.h"

#include <algorithm>
#include <ctime>

Clock &Clock::instance()
{
    static Clock clock;
    return clock;
}

qint64 Clock::nowMs() const
{
    if (m_fixed)
        return m_fixedMs;
    return QDateTime::currentMSecsSinceEpoch() + m_offsetMs;
}

QDateTime Clock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::LocalTime);
}

qint64 Clock::monotonicMs() const
{
    return m_fixed ? m_fixedMonotonicMs : systemMonotonicMs();
}

qint64 Clock::systemMonotonicMs()
{
    timespec ts {};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Clock::pin(qint64 wallMs, qint64 monotonicMs)
{
    m_fixed = true;
    m_fixedMs = wallMs;
    m_fixedMonotonicMs = monotonicMs;
    Q_EMIT jumped();
}

void Clock::setFixed(const QDateTime &instant)
{
    const qint64 wallMs = instant.toMSecsSinceEpoch();
    // Only moving an already pinned clock forward counts as time passed: 1000 to 1500 adds 500 to
    // the monotonic clock, 1500 to 800 adds 0, and so does the first pin.
    const qint64 passedMs = m_fixed ? std::max<qint64>(0, wallMs - m_fixedMs) : 0;
    pin(wallMs, monotonicMs() + passedMs);
}

void Clock::setWallClock(const QDateTime &instant)
{
    pin(instant.toMSecsSinceEpoch(), monotonicMs());
}

void Clock::advanceMs(qint64 ms)
{
    const qint64 passedMs = std::max<qint64>(0, ms);
    pin(nowMs() + passedMs, monotonicMs() + passedMs);
}

void Clock::setOffsetMs(qint64 offsetMs)
{
    m_fixed = false;
    m_offsetMs = offsetMs;
    Q_EMIT jumped();
}

void Clock::useSystemTime()
{
    m_fixed = false;
    m_offsetMs = 0;
    Q_EMIT jumped();
}
