#pragma once

#include "DeviceSettings.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// State of the About page: four rows whose values arrive over the first
// three seconds, and the way from the cloud row through the passcode lock to
// the cloud QR dialog. The view opens and closes the lock screen and the
// dialog when asked to.
//
// Everything pending (the timers, the version read, verdicts not yet
// delivered) belongs to this object and is dropped with it, so nothing
// reaches a page that has closed.
class AboutWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList menu READ menu NOTIFY menuChanged)
    Q_PROPERTY(int rowCount READ rowCount CONSTANT)
    Q_PROPERTY(bool cloudReady READ cloudReady NOTIFY cloudReadyChanged)
    Q_PROPERTY(bool lockScreenOpen READ lockScreenOpen NOTIFY lockScreenOpenChanged)
public:
    enum RowIndex { DeviceIdRow, ServiceRow, CloudRow, ShellRow, RowCount };

    // A row's value: a text, or a symbol in the given colour.
    struct Value
    {
        QString text;
        QString symbol;
        QColor color;
        friend bool operator==(const Value &, const Value &) = default;
    };
    struct Row
    {
        QString symbol;
        QString label;
        std::optional<Value> value; // absent while loading
        bool tappable = false;
    };

    static constexpr int shellVersionMs = 1000;
    static constexpr int serviceVersionMs = 1500;
    static constexpr int cloudReadyMs = 3000;
    static inline const QString deviceIdentifier = QStringLiteral("abd-01");
    static inline const QString shellVersion = QStringLiteral("v0.1.2");
    // A darker green than the usual #4CAF50, which has only 2.3:1 on the
    // row's light grey (3.4:1 here; a symbol needs 3:1).
    static inline const QColor checkColor { 0x388E3C };

    // Opens the page: the rows, the timers and the device id at once.
    explicit AboutWidgetState(QObject *parent = nullptr);

    const QList<Row> &rows() const { return m_rows; }
    // [{symbol, label, value: null | {text} | {symbol, color}, tappable}]
    QVariantList menu() const;
    int rowCount() const { return RowCount; }
    bool cloudReady() const { return m_cloudReady; }
    bool lockScreenOpen() const { return m_lockScreenOpen; }

    // Row 1: the last four characters of the device identifier.
    void loadMachineId();

    // A tap on row `index`; only the cloud row has an action.
    Q_INVOKABLE void tap(int index);
    // The cloud row's action: the passcode lock, once the cloud is ready.
    Q_INVOKABLE void connectCloudQR();
    // The lock screen's two callbacks.
    Q_INVOKABLE void onPasscodeEntered(const QString &code);
    Q_INVOKABLE void onPasscodeCancelled();
    // The QR dialog has closed: the lock screen under it goes too.
    Q_INVOKABLE void qrDialogClosed();

Q_SIGNALS:
    // A row's value changed.
    void menuChanged();
    void cloudReadyChanged();
    // The verdict on an entered code, always after onPasscodeEntered has
    // returned.
    void passcodeVerdicts(bool accepted);
    void lockScreenRequested();
    void lockScreenCloseRequested();
    // The cloud QR dialog over the lock screen; `qrText` is empty when the
    // device has no usable key.
    void qrDialogRequested(const QString &qrText);
    void lockScreenOpenChanged();

private:
    void setValue(RowIndex row, const Value &value);
    void requestVersion();
    void setCloudReady();
    void closeLockScreen();
    const DeviceSettings &settings();

    QList<Row> m_rows;
    bool m_cloudReady = false;
    bool m_lockScreenOpen = false;
    // Read when first needed, once for each opening of the page.
    std::optional<DeviceSettings> m_settings;
};
