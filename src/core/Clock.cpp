#include "Clock.h"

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

void Clock::setFixed(const QDateTime &instant)
{
    m_fixed = true;
    m_fixedMs = instant.toMSecsSinceEpoch();
    Q_EMIT jumped();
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
