#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// State of the thank-you screen: "Finish" or, once, 15 seconds after the
// screen was first shown, the way home. Nothing happens after it was left.
class ThankYouScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int autoReturnMs READ autoReturnMs WRITE setAutoReturnMs NOTIFY autoReturnMsChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
public:
    static constexpr int defaultAutoReturnMs = 15000;

    explicit ThankYouScreenState(QObject *parent = nullptr);

    int autoReturnMs() const { return m_timer.interval(); }
    void setAutoReturnMs(int ms);
    bool waiting() const { return m_timer.isActive(); }

    // The screen is on show: starts the automatic return (first time only).
    Q_INVOKABLE void shown();
    // "Finish".
    Q_INVOKABLE void finish();
    // The screen was taken off the stack by other means.
    Q_INVOKABLE void left();

Q_SIGNALS:
    void homeRequested();
    void autoReturnMsChanged();
    void waitingChanged();

private:
    void goHome();

    QTimer m_timer;
    bool m_started = false;
    bool m_done = false;
};
