#pragma once

#include <QDateTime>
#include <QObject>

// The one source of "now" for the whole shell. Tests pin or shift it; every
// schedule computation reads it instead of QDateTime::currentDateTime().
class Clock : public QObject
{
    Q_OBJECT
public:
    static Clock &instance();

    // Local wall-clock time.
    QDateTime now() const;
    // Milliseconds since the Unix epoch.
    qint64 nowMs() const;

    // Freeze the clock at a given instant (tests).
    void setFixed(const QDateTime &instant);
    // Run from the system clock shifted by an offset (tests, demo).
    void setOffsetMs(qint64 offsetMs);
    // Back to the plain system clock.
    void useSystemTime();

Q_SIGNALS:
    // The clock was set or shifted: anything waiting for an instant must
    // recompute its delay.
    void jumped();

private:
    Clock() = default;
    bool m_fixed = false;
    qint64 m_fixedMs = 0;
    qint64 m_offsetMs = 0;
};
