#include "AboutWidgetState.h"

#include "PasscodeLockout.h"
#include "core/Diagnostics.h"
#include "core/OutsideText.h"
#include "services/connectivity/OrvekConnManager.h"
#include "ui/theme/Icons.h"

#include <QTimer>
#include <QVariantMap>

AboutWidgetState::AboutWidgetState(QObject *parent) : QObject(parent)
{
    m_rows = {
        { Glyph::computer, QStringLiteral("Device Id"), std::nullopt, false },
        { Glyph::link, QStringLiteral("Orvek Service"), std::nullopt, false },
        { Glyph::cloud, QStringLiteral("Corvastine Cloud"), std::nullopt, true },
        { Glyph::widgets, QStringLiteral("Orvek Shell"), std::nullopt, false },
    };

    // Single shots with this object as context: none fires after the page
    // closed. Precise, since a coarse timer may fire up to 5 % early.
    QTimer::singleShot(shellVersionMs, Qt::PreciseTimer, this,
                       [this] { setValue(ShellRow, { shellVersion, {}, {} }); });
    loadMachineId();
    QTimer::singleShot(serviceVersionMs, Qt::PreciseTimer, this, [this] { requestVersion(); });
    QTimer::singleShot(cloudReadyMs, Qt::PreciseTimer, this, [this] { setCloudReady(); });
}

QVariantList AboutWidgetState::menu() const
{
    QVariantList rows;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        QVariant value = QVariant::fromValue(nullptr);
        if (row.value && !row.value->symbol.isEmpty())
            value = QVariantMap { { QStringLiteral("symbol"), row.value->symbol },
                                  { QStringLiteral("color"), row.value->color } };
        else if (row.value)
            // The service's version is the peer's text: shown so it cannot reorder the row.
            value = QVariantMap { { QStringLiteral("text"), i == ServiceRow ? OutsideText::shown(row.value->text)
                                                                            : row.value->text } };
        rows.append(QVariantMap { { QStringLiteral("symbol"), row.symbol },
                                  { QStringLiteral("label"), row.label },
                                  { QStringLiteral("value"), value },
                                  { QStringLiteral("tappable"), row.tappable } });
    }
    return rows;
}

void AboutWidgetState::loadMachineId()
{
    setValue(DeviceIdRow, { deviceIdentifier.right(4), {}, {} });
}

void AboutWidgetState::requestVersion()
{
    orvekConnManager().getVersion(this, [this](const ConnectivityResult<QString> &result) {
        // No service or not a text: the row keeps its spinner.
        if (!result.ok()) {
            diagnostic(result.error().text());
            return;
        }
        setValue(ServiceRow, { result.value(), {}, {} });
    });
}

void AboutWidgetState::setCloudReady()
{
    // The check mark and the row's action come together.
    m_cloudReady = true;
    setValue(CloudRow, { {}, Glyph::checkCircle, checkColor });
    Q_EMIT cloudReadyChanged();
}

void AboutWidgetState::setValue(RowIndex row, const Value &value)
{
    if (m_rows.at(row).value == value)
        return;
    m_rows[row].value = value;
    Q_EMIT menuChanged();
}

void AboutWidgetState::tap(int index)
{
    if (index == CloudRow)
        connectCloudQR();
}

void AboutWidgetState::connectCloudQR()
{
    if (!m_cloudReady || m_lockScreenOpen)
        return;
    m_lockScreenOpen = true;
    Q_EMIT lockScreenOpenChanged();
    Q_EMIT lockScreenRequested();
}

void AboutWidgetState::onPasscodeEntered(const QString &code)
{
    // While locked a code is refused without being compared or counted (the
    // keypad is off then).
    bool accepted = false;
    if (!PasscodeLockout::isLocked()) {
        accepted = settings().acceptsAccessCode(code);
        if (accepted)
            PasscodeLockout::recordSuccess();
        else
            PasscodeLockout::recordFailure();
    }
    // Queued on this object: the lock screen hears the verdict after this
    // call has returned, and never once the page is gone.
    QMetaObject::invokeMethod(
        this,
        [this, accepted] {
            Q_EMIT passcodeVerdicts(accepted);
            if (accepted)
                Q_EMIT qrDialogRequested(settings().cloudQrText());
        },
        Qt::QueuedConnection);
}

void AboutWidgetState::onPasscodeCancelled()
{
    closeLockScreen();
}

void AboutWidgetState::qrDialogClosed()
{
    closeLockScreen();
}

void AboutWidgetState::closeLockScreen()
{
    if (!m_lockScreenOpen)
        return;
    m_lockScreenOpen = false;
    Q_EMIT lockScreenOpenChanged();
    Q_EMIT lockScreenCloseRequested();
}

const DeviceSettings &AboutWidgetState::settings()
{
    if (!m_settings)
        m_settings = DeviceSettings::load();
    return *m_settings;
}
