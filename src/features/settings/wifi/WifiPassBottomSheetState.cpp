/*
 * Carries one password sheet from typed text to the caller's script action. confirm() is the
 * button: for a hidden network it first takes the name, and after that, or for a listed network,
 * submit() checks the text and runs the submit action. Closing goes through beginClose() and
 * finishClose(), and the flags m_submitted, m_closing and m_closed decide which action may still
 * run.
 */
#include "WifiPassBottomSheetState.h"

#include "core/OutsideText.h"
#include "services/networkmanager/WifiPassphrase.h"
#include "ui/theme/Icons.h"

#include <QDebug>

WifiPassBottomSheetState::WifiPassBottomSheetState(QObject *parent)
    : QObject(parent)
{
}

void WifiPassBottomSheetState::setSsid(const QString &ssid)
{
    if (ssid == m_ssid)
        return;
    m_ssid = ssid;
    Q_EMIT ssidChanged();
}

QString WifiPassBottomSheetState::shownSsid() const
{
    return OutsideText::shown(m_ssid);
}

void WifiPassBottomSheetState::setReEnterPassword(bool reEnter)
{
    if (reEnter == m_reEnterPassword)
        return;
    m_reEnterPassword = reEnter;
    Q_EMIT reEnterPasswordChanged();
}

// Emits on every set, without the equality check the other setters make.
void WifiPassBottomSheetState::setCloseAction(const QJSValue &action)
{
    m_closeAction = action;
    Q_EMIT actionsChanged();
}

void WifiPassBottomSheetState::setSubmitAction(const QJSValue &action)
{
    m_submitAction = action;
    Q_EMIT actionsChanged();
}

QString WifiPassBottomSheetState::eyeGlyph() const
{
    return m_passwordVisible ? Glyph::eyeOpen : Glyph::eyeCrossed;
}

QString WifiPassBottomSheetState::closeGlyph() const
{
    return Glyph::circledCross;
}

void WifiPassBottomSheetState::setKeyManagement(const QString &keyManagement)
{
    if (keyManagement == m_keyManagement)
        return;
    m_keyManagement = keyManagement;
    Q_EMIT formChanged();
}

QString WifiPassBottomSheetState::passphraseRequirement() const
{
    return WifiPassphrase::requirementFor(m_keyManagement);
}

bool WifiPassBottomSheetState::acceptsPassphrase(const QString &text) const
{
    return WifiPassphrase::isValidFor(text, m_keyManagement);
}

void WifiPassBottomSheetState::setAsksName(bool asks)
{
    if (asks == m_asksName)
        return;
    m_asksName = asks;
    Q_EMIT formChanged();
}

void WifiPassBottomSheetState::setSecured(bool secured)
{
    if (secured == m_secured)
        return;
    m_secured = secured;
    Q_EMIT formChanged();
}

// A secured hidden network reads "Next" for the name and "Connect" for the passphrase; an open one
// reads "Connect" at once.
QString WifiPassBottomSheetState::actionLabel() const
{
    return namingStep() && m_secured ? QStringLiteral("Next") : QStringLiteral("Connect");
}

QString WifiPassBottomSheetState::requirement() const
{
    return namingStep() ? QStringLiteral("The network's name, up to 32 bytes") : passphraseRequirement();
}

bool WifiPassBottomSheetState::acceptsName(const QString &text) const
{
    // The limit counts UTF-8 bytes, not characters: 32 plain letters pass, but 17 letters "é" make
    // 34 bytes and are refused.
    const qsizetype bytes = text.toUtf8().size();
    return bytes > 0 && bytes <= maxNameBytes;
}

bool WifiPassBottomSheetState::accepts(const QString &text) const
{
    return namingStep() ? acceptsName(text) : acceptsPassphrase(text);
}

void WifiPassBottomSheetState::confirm(const QString &text, const QJSValue &sheet)
{
    if (!namingStep()) {
        submit(text, sheet);
        return;
    }
    if (m_closing || m_closed || !acceptsName(text))
        return;
    setSsid(text);
    // Ends the naming step. It has to be set before submit() below, which returns early while
    // namingStep() is true.
    m_nameGiven = true;
    Q_EMIT formChanged();
    Q_EMIT nameAccepted();
    if (!m_secured)
        submit(QString(), sheet);
}

void WifiPassBottomSheetState::togglePasswordVisible()
{
    m_passwordVisible = !m_passwordVisible;
    Q_EMIT passwordVisibleChanged();
}

void WifiPassBottomSheetState::submit(const QString &text, const QJSValue &sheet)
{
    // An open hidden network is the only one submitted without a passphrase.
    const bool passphraseNeeded = m_secured || !m_asksName;
    // While the name is still being asked for nothing can be submitted; confirm() moves past that
    // step first.
    if (m_closing || m_closed || namingStep() || (passphraseNeeded && !acceptsPassphrase(text)))
        return;
    if (!m_submitted) {
        // Set before the action runs, so if the action closes the sheet, finishClose() already
        // sees it as submitted and leaves closeAction alone.
        m_submitted = true;
        Q_EMIT submittedChanged();
    }
    run(m_submitAction, {QJSValue(text), sheet}, "Connect");
}

void WifiPassBottomSheetState::beginClose()
{
    if (m_closing)
        return;
    m_closing = true;
    Q_EMIT closingChanged();
}

void WifiPassBottomSheetState::finishClose()
{
    if (m_closed)
        return;
    // Makes closing true, with its signal, even when the sheet vanished without beginClose() being
    // called first.
    beginClose();
    // Set before closeAction runs, so an action that calls finishClose() again returns at the top.
    m_closed = true;
    if (!m_submitted)
        run(m_closeAction, {}, "close");
}

// The action is taken by value, so the function being run stays alive even if it replaces the
// property it came from.
void WifiPassBottomSheetState::run(QJSValue action, const QJSValueList &arguments, const char *what)
{
    // An action that was never set is undefined, not callable, and is skipped without a warning.
    if (!action.isCallable())
        return;
    const QJSValue result = action.call(arguments);
    // Name and line only: an error's message could carry the passphrase.
    if (result.isError())
        qWarning().noquote() << "Wi-Fi password sheet:" << what << "action failed with"
                             << result.property(QStringLiteral("name")).toString() << "at line"
                             << result.property(QStringLiteral("lineNumber")).toInt();
}
