#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// State of one Wi-Fi password sheet: the form it shows, the mask and what
// happens when it goes away. Made fresh for each sheet and never reopened.
// The typed text passes through submit() to the caller and is kept nowhere.
class WifiPassBottomSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid NOTIFY ssidChanged)
    Q_PROPERTY(QString shownSsid READ shownSsid NOTIFY ssidChanged)
    // The form asked for after NetworkManager refused the passphrase.
    Q_PROPERTY(bool reEnterPassword READ reEnterPassword WRITE setReEnterPassword NOTIFY reEnterPasswordChanged)
    Q_PROPERTY(bool passwordVisible READ passwordVisible NOTIFY passwordVisibleChanged)
    // Copy and cut are offered only while the text is shown in clear.
    Q_PROPERTY(bool copyAllowed READ passwordVisible NOTIFY passwordVisibleChanged)
    Q_PROPERTY(bool submitted READ submitted NOTIFY submittedChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
    // The caller's actions: closeAction() for a sheet gone without Connect,
    // submitAction(text, sheet) for Connect.
    Q_PROPERTY(QJSValue closeAction READ closeAction WRITE setCloseAction NOTIFY actionsChanged)
    Q_PROPERTY(QJSValue submitAction READ submitAction WRITE setSubmitAction NOTIFY actionsChanged)
    // Open eye while the text is shown, crossed-out eye while masked.
    Q_PROPERTY(QString eyeGlyph READ eyeGlyph NOTIFY passwordVisibleChanged)
    Q_PROPERTY(QString closeGlyph READ closeGlyph CONSTANT)
    // The network's key management ("wpa-psk", "sae"): which passphrase rule
    // Connect applies. WPA3's SAE takes passphrases WPA2 refuses.
    Q_PROPERTY(QString keyManagement READ keyManagement WRITE setKeyManagement NOTIFY formChanged)
    // What a passphrase must be, for the line under the field.
    Q_PROPERTY(QString passphraseRequirement READ passphraseRequirement NOTIFY formChanged)
    // The form for a network that hides its name: the name comes first,
    // then the passphrase if the network is secured.
    Q_PROPERTY(bool asksName READ asksName WRITE setAsksName NOTIFY formChanged)
    Q_PROPERTY(bool secured READ secured WRITE setSecured NOTIFY formChanged)
    // The name step of that form is showing.
    Q_PROPERTY(bool namingStep READ namingStep NOTIFY formChanged)
    // The button's label and the line under the field for the current step.
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY formChanged)
    Q_PROPERTY(QString requirement READ requirement NOTIFY formChanged)
public:
    explicit WifiPassBottomSheetState(QObject *parent = nullptr);

    QString ssid() const { return m_ssid; }
    // The SSID as the sheet shows it (OutsideText).
    QString shownSsid() const;
    void setSsid(const QString &ssid);
    bool reEnterPassword() const { return m_reEnterPassword; }
    void setReEnterPassword(bool reEnter);
    bool passwordVisible() const { return m_passwordVisible; }
    bool submitted() const { return m_submitted; }
    bool closing() const { return m_closing; }
    QJSValue closeAction() const { return m_closeAction; }
    void setCloseAction(const QJSValue &action);
    QJSValue submitAction() const { return m_submitAction; }
    void setSubmitAction(const QJSValue &action);
    QString eyeGlyph() const;
    QString closeGlyph() const;
    QString keyManagement() const { return m_keyManagement; }
    void setKeyManagement(const QString &keyManagement);
    QString passphraseRequirement() const;
    bool asksName() const { return m_asksName; }
    void setAsksName(bool asks);
    bool secured() const { return m_secured; }
    void setSecured(bool secured);
    bool namingStep() const { return m_asksName && !m_nameGiven; }
    QString actionLabel() const;
    QString requirement() const;

    // An SSID is 1 to 32 bytes.
    static constexpr int maxNameBytes = 32;
    Q_INVOKABLE bool acceptsName(const QString &text) const;
    // Whether the button may take `text` in the current step.
    Q_INVOKABLE bool accepts(const QString &text) const;
    // The button: in the name step the name becomes the SSID and the
    // passphrase is asked next (an open network is submitted at once, with
    // no passphrase); otherwise submit().
    Q_INVOKABLE void confirm(const QString &text, const QJSValue &sheet);

    // Whether Connect may hand `text` over: NetworkManager refuses any other
    // passphrase for the network's key management, and a refusal there fails
    // without a word.
    Q_INVOKABLE bool acceptsPassphrase(const QString &text) const;

    Q_INVOKABLE void togglePasswordVisible();
    // Connect: marks the sheet submitted and hands the text over as it is.
    // Ignored for a passphrase acceptsPassphrase() refuses, and once the
    // sheet is on its way out, so a late tap cannot start a second
    // connection.
    Q_INVOKABLE void submit(const QString &text, const QJSValue &sheet);
    // The sheet has begun to leave the screen.
    Q_INVOKABLE void beginClose();
    // The sheet has left the screen: closeAction runs unless Connect was
    // pressed. Once only, whatever closed it.
    Q_INVOKABLE void finishClose();

    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    void ssidChanged();
    void reEnterPasswordChanged();
    void passwordVisibleChanged();
    void submittedChanged();
    void closingChanged();
    void actionsChanged();
    void formChanged();
    // The name was taken: the field now asks for the passphrase.
    void nameAccepted();

private:
    static void run(QJSValue action, const QJSValueList &arguments, const char *what);

    QString m_ssid;
    bool m_reEnterPassword = false;
    bool m_passwordVisible = false;
    bool m_submitted = false;
    bool m_closing = false;
    bool m_closed = false;
    bool m_asksName = false;
    bool m_secured = true;
    bool m_nameGiven = false;
    QString m_keyManagement = QStringLiteral("wpa-psk");
    QJSValue m_closeAction;
    QJSValue m_submitAction;
};
