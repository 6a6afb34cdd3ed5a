#include "PasscodeScreenState.h"

#include "PasscodeLockout.h"
#include "core/Clock.h"

#include <utility>

PasscodeScreenState::PasscodeScreenState(QObject *parent) : QObject(parent)
{
    m_shakeTimer.setSingleShot(true);
    m_shakeTimer.setInterval(shakeMs);
    // The shake over: straight to typing, or to the lock this refusal earned.
    connect(&m_shakeTimer, &QTimer::timeout, this, [this] { refreshLock(true); });
    m_lockTimer.setSingleShot(true);
    m_lockTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_lockTimer, &QTimer::timeout, this, [this] { refreshLock(); });
    // A clock set or shifted changes the time left at once.
    connect(&Clock::instance(), &Clock::jumped, this, [this] { refreshLock(); });
    refreshLock();
}

int PasscodeScreenState::count() const
{
    if (m_phase == Typing)
        return int(m_digits.size());
    return m_phase == Locked ? 0 : codeLength;
}

void PasscodeScreenState::append(int digit)
{
    if (m_phase != Typing || digit < 0 || digit > 9)
        return;
    m_digits.append(QChar(u'0' + digit));
    if (m_digits.size() < codeLength) {
        Q_EMIT changed();
        return;
    }
    // The code is not kept while its verdict is pending.
    const QString code = std::exchange(m_digits, QString());
    setPhase(Checking);
    Q_EMIT entered(code);
}

void PasscodeScreenState::backspace()
{
    if (m_phase != Typing || m_digits.isEmpty())
        return;
    m_digits.chop(1);
    Q_EMIT changed();
}

void PasscodeScreenState::clear()
{
    if (m_phase != Typing || m_digits.isEmpty())
        return;
    m_digits.clear();
    Q_EMIT changed();
}

void PasscodeScreenState::verdict(bool accepted)
{
    if (m_phase != Checking)
        return;
    if (accepted) {
        setPhase(Accepted);
        return;
    }
    setPhase(Shaking);
    m_shakeTimer.start();
}

void PasscodeScreenState::refreshLock(bool shakeOver)
{
    // The lock shows between entries, never over a code being judged or a shake.
    if (m_phase != Typing && m_phase != Locked && !(shakeOver && m_phase == Shaking))
        return;
    const qint64 remaining = PasscodeLockout::remainingMs();
    QString text;
    if (remaining > 0) {
        text = QStringLiteral("Try again in %1 s").arg((remaining + 999) / 1000);
        // Next when the shown seconds change.
        m_lockTimer.start(int((remaining - 1) % 1000 + 1));
    } else {
        m_lockTimer.stop();
    }
    if (text != m_lockText) {
        m_lockText = text;
        Q_EMIT lockTextChanged();
    }
    if (remaining > 0) {
        // A lock that comes while digits are typed takes them away.
        m_digits.clear();
        setPhase(Locked);
    } else {
        setPhase(Typing);
    }
}

void PasscodeScreenState::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT changed();
}
