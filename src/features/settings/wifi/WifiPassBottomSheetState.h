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
public:
    explicit WifiPassBottomSheetState(QObject *parent = nullptr);

    QString ssid() const { return m_ssid; }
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

    Q_INVOKABLE void togglePasswordVisible();
    // Connect: marks the sheet submitted and hands the text over as it is,
    // empty included. Ignored once the sheet is on its way out, so a late
    // tap cannot start a second connection.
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

private:
    static void run(QJSValue action, const QJSValueList &arguments, const char *what);

    QString m_ssid;
    bool m_reEnterPassword = false;
    bool m_passwordVisible = false;
    bool m_submitted = false;
    bool m_closing = false;
    bool m_closed = false;
    QJSValue m_closeAction;
    QJSValue m_submitAction;
};
