#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Entry logic of the passcode screen. The digits typed so far stay in here;
// the view only learns how many there are. The sixth digit hands the code
// to the owner through entered() and the entry waits for its verdict: a
// refusal shakes the circles, then clears them for another try, or locks
// the keypad while too many wrong codes in a row are being paid for
// (PasscodeLockout); an acceptance ends the entry.
class PasscodeScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int length READ length CONSTANT)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool shaking READ shaking NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString lockText READ lockText NOTIFY lockTextChanged)
public:
    enum Phase {
        Typing,   // digits are taken
        Checking, // six digits handed over, waiting for the verdict
        Shaking,  // refused: the circles shake, then clear
        Accepted, // entry over
        Locked,   // too many wrong codes: no digits taken until the lock ends
    };
    Q_ENUM(Phase)

    static constexpr int codeLength = 6;
    static constexpr int shakeMs = 500;

    // Opens locked when an earlier lock, of this run or a previous one, is
    // still on.
    explicit PasscodeScreenState(QObject *parent = nullptr);

    // Filled circles: the digits typed, all of them while checking, shaking
    // or accepted, none while locked.
    int count() const;
    int length() const { return codeLength; }
    Phase phase() const { return m_phase; }
    bool shaking() const { return m_phase == Shaking; }
    bool locked() const { return m_phase == Locked; }
    // "Try again in N s" while locked (whole seconds, rounded up), else empty.
    QString lockText() const { return m_lockText; }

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
    void lockTextChanged();

private:
    void setPhase(Phase phase);
    // Reads the lock: locks, counts down or frees the keypad; also ends a
    // shake when `shakeOver`.
    void refreshLock(bool shakeOver = false);

    QString m_digits;
    Phase m_phase = Typing;
    QString m_lockText;
    QTimer m_shakeTimer;
    // Fires when the shown seconds next change.
    QTimer m_lockTimer;
};
