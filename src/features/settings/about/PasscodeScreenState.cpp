#include "PasscodeScreenState.h"

#include <utility>

PasscodeScreenState::PasscodeScreenState(QObject *parent) : QObject(parent)
{
    m_shakeTimer.setSingleShot(true);
    m_shakeTimer.setInterval(shakeMs);
    connect(&m_shakeTimer, &QTimer::timeout, this, [this] { setPhase(Typing); });
}

int PasscodeScreenState::count() const
{
    return m_phase == Typing ? int(m_digits.size()) : codeLength;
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
    // Unlimited tries: back to an empty entry once the shake is over.
    setPhase(Shaking);
    m_shakeTimer.start();
}

void PasscodeScreenState::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT changed();
}
