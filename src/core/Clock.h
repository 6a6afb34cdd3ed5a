#pragma once

#include <QDateTime>
#include <QObject>

// The one source of "now" for the whole shell. Tests pin or shift it; every
// schedule computation reads it instead of QDateTime::currentDateTime().
//
// Two clocks: the wall clock, which anyone may set (by hand, a bad time
// source, a device without a battery-backed clock), and the monotonic clock,
// which only counts real time passing. Whatever must last a real length of
// time checks the one against the other.
class Clock : public QObject
{
    Q_OBJECT
public:
    static Clock &instance();

    // Local wall-clock time.
    QDateTime now() const;
    // Milliseconds since the Unix epoch.
    qint64 nowMs() const;
    // Milliseconds of real time from an arbitrary start: never set, never
    // jumps. Time the device spends suspended counts (CLOCK_BOOTTIME).
    qint64 monotonicMs() const;

    // Freeze the clock at a given instant (tests). A pinned clock moved
    // forward stands for time that passed: the monotonic clock moves with it
    // (never backwards).
    void setFixed(const QDateTime &instant);
    // Set the pinned wall clock the way someone setting the system time
    // does: no real time passes (tests).
    void setWallClock(const QDateTime &instant);
    // Real time passes on a pinned clock: both clocks move on by ms (tests).
    void advanceMs(qint64 ms);
    // Run from the system clock shifted by an offset (tests, demo). Only the
    // wall clock is shifted.
    void setOffsetMs(qint64 offsetMs);
    // Back to the plain system clock.
    void useSystemTime();

Q_SIGNALS:
    // The clock was set or shifted: anything waiting for an instant must
    // recompute its delay.
    void jumped();

private:
    Clock() = default;
    static qint64 systemMonotonicMs();
    void pin(qint64 wallMs, qint64 monotonicMs);

    bool m_fixed = false;
    qint64 m_fixedMs = 0;
    qint64 m_fixedMonotonicMs = 0;
    qint64 m_offsetMs = 0;
};
