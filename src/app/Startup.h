#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The start-up sequence: the schedule store's services first, then the
// NetworkManager client, then the shell. A NetworkManager that does not answer
// must not leave the screen blank for good, so the wait is bounded; the client
// connects later by itself when NetworkManager answers then.
class Startup : public QObject
{
    Q_OBJECT
public:
    explicit Startup(int networkManagerWaitMs = 10000, QObject *parent = nullptr);

    void run();
    bool isDone() const { return m_done; }

Q_SIGNALS:
    // Show the shell now.
    void showShell();

private:
    void finish();

    int m_waitMs;
    QTimer m_deadline;
    QElapsedTimer m_started;
    bool m_done = false;
};
