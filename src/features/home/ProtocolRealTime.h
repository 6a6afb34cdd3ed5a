#pragma once

#include <QtGlobal>
#include <optional>

// The running protocol's end in real time. The wall clock says when the end
// has come, but it can be set: years ahead for a minute by a bad time
// source, or corrected after a start without a battery-backed clock. The
// monotonic clock cannot, so the protocol ends only when real time agrees
// that it has run what the wall clock promised when it was last seen
// running.
class ProtocolRealTime
{
public:
    // Disagreement between the clocks that is only reading noise (the two
    // are read one after the other, timers wake a little late).
    static constexpr qint64 toleranceMs = 2000;
    // A wall clock that has gone ahead of real time and then kept real
    // time's pace this long is taken as corrected, not as wrong.
    static constexpr qint64 settleMs = 10 * 60 * 1000;

    // The protocol ending at endMs is seen running now. A reading of the
    // wall clock at or after the end says nothing and is ignored.
    void observeRunning(qint64 endMs);
    // How long until the protocol ending at endMs really ends: what the wall
    // clock has left, or what real time has left if that is longer. At most
    // 0 once both agree that the end has come.
    qint64 remainingMs(qint64 endMs) const;
    bool hasEnded(qint64 endMs) const { return remainingMs(endMs) <= 0; }
    // Drops what was seen, e.g. when the protocol is reset.
    void forget();

private:
    // One look at both clocks while the protocol ran.
    struct Sighting
    {
        qint64 wallMs;
        qint64 monotonicMs;
    };
    static Sighting sightNow(qint64 endMs);
    // How far the wall clock has run ahead of real time since `from`.
    static qint64 wallAheadMs(const Sighting &from, const Sighting &to);

    qint64 m_endMs = 0;
    // The sighting real time is counted from.
    std::optional<Sighting> m_anchor;
    // A wall clock seen ahead of the anchor, kept until it has shown it
    // keeps real time's pace for settleMs.
    std::optional<Sighting> m_candidate;
};
