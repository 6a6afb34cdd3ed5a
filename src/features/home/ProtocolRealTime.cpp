#include "ProtocolRealTime.h"

#include "core/Clock.h"
#include "schedule/Schedule.h"

#include <algorithm>
#include <cstdlib>

ProtocolRealTime::Sighting ProtocolRealTime::sightNow(qint64 endMs)
{
    const Clock &clock = Clock::instance();
    // A wall clock more than a whole protocol before the end is behind:
    // real time never has more than the protocol's length left to run.
    return { std::max(clock.nowMs(), endMs - protocolLengthMs), clock.monotonicMs() };
}

qint64 ProtocolRealTime::wallAheadMs(const Sighting &from, const Sighting &to)
{
    return (to.wallMs - from.wallMs) - (to.monotonicMs - from.monotonicMs);
}

void ProtocolRealTime::observeRunning(qint64 endMs)
{
    if (Clock::instance().nowMs() >= endMs)
        return;
    if (endMs != m_endMs) {
        forget();
        m_endMs = endMs;
    }
    const Sighting now = sightNow(endMs);
    if (!m_anchor) {
        m_anchor = now;
        return;
    }
    // Behind, or in step: the wall clock has to reach the end anyway, so
    // a clock set back only makes the protocol last longer.
    if (wallAheadMs(*m_anchor, now) <= toleranceMs) {
        m_candidate.reset();
        return;
    }
    if (m_candidate && std::abs(wallAheadMs(*m_candidate, now)) <= toleranceMs) {
        if (now.monotonicMs - m_candidate->monotonicMs >= settleMs) {
            m_anchor = m_candidate;
            m_candidate.reset();
        }
        return;
    }
    m_candidate = now;
}

qint64 ProtocolRealTime::remainingMs(qint64 endMs) const
{
    const Clock &clock = Clock::instance();
    const qint64 wallLeftMs = endMs - clock.nowMs();
    // Never seen running: the wall clock is all there is.
    if (!m_anchor || endMs != m_endMs)
        return wallLeftMs;
    const qint64 realLeftMs = (endMs - m_anchor->wallMs) - (clock.monotonicMs() - m_anchor->monotonicMs);
    if (realLeftMs <= toleranceMs)
        return wallLeftMs;
    return std::max(wallLeftMs, realLeftMs);
}

void ProtocolRealTime::forget()
{
    m_endMs = 0;
    m_anchor.reset();
    m_candidate.reset();
}
