#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Entry logic of the passcode screen. The digits typed so far stay in here;
// the view only learns how many there are. The sixth digit hands the code
// to the owner through entered() and the entry waits for its verdict: a
// refusal shakes the circles, then clears them for another try; an
// acceptance ends the entry.
class PasscodeScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int length READ length CONSTANT)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool shaking READ shaking NOTIFY changed)
public:
    enum Phase {
        Typing,   // digits are taken
        Checking, // six digits handed over, waiting for the verdict
        Shaking,  // refused: the circles shake, then clear
        Accepted, // entry over
    };
    Q_ENUM(Phase)

    static constexpr int codeLength = 6;
    static constexpr int shakeMs = 500;

    explicit PasscodeScreenState(QObject *parent = nullptr);

    // Filled circles: the digits typed, all of them while checking, shaking
    // or accepted.
    int count() const;
    int length() const { return codeLength; }
    Phase phase() const { return m_phase; }
    bool shaking() const { return m_phase == Shaking; }

    // A digit key (0-9); ignored unless typing.
    Q_INVOKABLE void append(int digit);
    // Deletes the last digit typed.
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    // The verdict on the code last handed over; ignored at other times.
    Q_INVOKABLE void verdict(bool accepted);

Q_SIGNALS:
    void entered(const QString &code);
    void changed();

private:
    void setPhase(Phase phase);

    QString m_digits;
    Phase m_phase = Typing;
    QTimer m_shakeTimer;
};
