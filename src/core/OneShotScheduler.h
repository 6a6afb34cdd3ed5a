#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Runs one action at an absolute instant (ms since the epoch, read from
// Clock). The wait is cut into short timer chunks and re-checked against
// the clock on every wake-up and whenever the clock jumps, so a wait of
// days neither drifts nor misses a clock change.
class OneShotScheduler : public QObject
{
    Q_OBJECT
public:
    // Longest single timer wait before the clock is read again.
    static constexpr int maxChunkMs = 60 * 1000;

    explicit OneShotScheduler(QObject *parent = nullptr);

    // Arms the action for the instant, dropping any action armed before.
    // An instant already passed fires on the next turn of the event loop.
    void arm(qint64 atMs, std::function<void()> action);
    // Drops the armed action, if any.
    void cancel();

    bool isArmed() const { return m_armed; }
    qint64 targetMs() const { return m_targetMs; }
    // Length of the present timer wait, -1 when no wait is running.
    int currentWaitMs() const { return m_timer.isActive() ? m_timer.interval() : -1; }

    // Fire and forget: a scheduler owned by parent that runs the action
    // once at the instant and then deletes itself. It dies with parent.
    static OneShotScheduler *runAt(qint64 atMs, QObject *parent, std::function<void()> action);

Q_SIGNALS:
    // Emitted right after the action ran.
    void fired();

private:
    void check();

    QTimer m_timer;
    std::function<void()> m_action;
    qint64 m_targetMs = 0;
    bool m_armed = false;
};
