#include "DevicesWidgetState.h"

#include "core/Diagnostics.h"
#include "services/connectivity/BiosensorStatus.h"
#include "services/connectivity/OrvekConnManager.h"
#include "services/connectivity/ScaleStatus.h"
#include "ui/theme/Icons.h"

#include <QTimer>
#include <QVariantMap>

namespace {

static_assert(int(DevicesWidgetState::Biosensor) == int(DeviceType::Biosensor));
static_assert(int(DevicesWidgetState::Scale) == int(DeviceType::Scale));

QString biosensorStatusName(biosensorStatus status)
{
    static const char *const names[biosensorStatusCount] = {
        "connected", "pairing", "disconnecting", "transmitting", "idle",
        "reconnecting", "unpaired", "paired", "deviceLost",
    };
    return QStringLiteral("biosensorStatus.") + QLatin1String(names[int(status)]);
}

bool isPaired(scaleStatus status)
{
    return status == scaleStatus::paired || status == scaleStatus::idle || status == scaleStatus::transmitting;
}

bool isPaired(biosensorStatus status)
{
    return status == biosensorStatus::paired || status == biosensorStatus::idle
        || status == biosensorStatus::connected || status == biosensorStatus::transmitting;
}

} // namespace

DevicesWidgetState::DevicesWidgetState(QObject *parent) : QObject(parent), m_cm(orvekConnManager()) { }

DevicesWidgetState::DevicesWidgetState(DeviceType type, QObject *parent)
    : QObject(parent)
    , m_cm(orvekConnManager())
    , m_deviceType(type)
{
    open();
}

void DevicesWidgetState::setDevice(Device device)
{
    // The page serves one device for its whole life.
    if (m_opened || device == this->device())
        return;
    m_deviceType = DeviceType(int(device));
    Q_EMIT deviceTypeChanged();
    Q_EMIT pairedLabelChanged();
}

QString DevicesWidgetState::pairedLabel() const
{
    return m_deviceType == DeviceType::Scale ? QStringLiteral("VodO Scale") : QStringLiteral("BioSensor");
}

QVariant DevicesWidgetState::pairedInfoForView() const
{
    if (!m_pairedInfo)
        return {};
    return QVariantMap { { QStringLiteral("label"), m_pairedInfo->a() },
                         { QStringLiteral("rows"), statusRowsForView(m_pairedInfo->b()) } };
}

void DevicesWidgetState::componentComplete()
{
    open();
}

void DevicesWidgetState::open()
{
    if (m_opened)
        return;
    m_opened = true;
    m_deviceIcon = m_deviceType == DeviceType::Scale ? Glyph::scale : Glyph::watch;
    Q_EMIT deviceIconChanged();

    // Listening with this object as context: the subscriptions end with the page.
    if (m_deviceType == DeviceType::Scale) {
        m_cm.availableScales->listen(this, [this](const ComOrvekConnectivityManagerAvailableScales &signal) {
            onAvailable(signal.body());
        });
        m_cm.scaleHealth->listen(this, [this](const ComOrvekConnectivityManagerScaleHealth &signal) {
            onScaleHealth(signal.body());
        });
    } else {
        m_cm.availableBiosensors->listen(this, [this](const ComOrvekConnectivityManagerAvailableBiosensors &signal) {
            onAvailable(signal.body());
        });
        m_cm.biosensorHealth->listen(this, [this](const ComOrvekConnectivityManagerBiosensorHealth &signal) {
            onBiosensorHealth(signal.body());
        });
    }
}

void DevicesWidgetState::onAvailable(const QList<AvailableDevice> &devices)
{
    QList<DevicePair> list;
    list.reserve(devices.size());
    for (const AvailableDevice &device : devices)
        list.append({ device.deviceName, device.deviceId });

    if (m_deviceType == DeviceType::Scale) {
        // While paired the list waits for the next rebuild.
        m_availableDevices = list;
        if (!m_pairedInfo)
            rebuild();
        return;
    }

    // The biosensor's list is dropped 3 s after an empty one, whatever
    // arrived in between.
    if (list.isEmpty())
        after(biosensorEmptyingMs, [this] { rebuild([this] { m_availableDevices.clear(); }); });
    rebuild([&] { m_availableDevices = list; });
}

void DevicesWidgetState::onScaleHealth(quint32 code)
{
    // Codes the service does not define are ignored.
    if (const std::optional<scaleStatus> status = scaleStatusFromCode(code))
        onPaired(isPaired(*status));
}

void DevicesWidgetState::onBiosensorHealth(quint32 code)
{
    const std::optional<biosensorStatus> status = biosensorStatusFromCode(code);
    if (!status)
        return;
    diagnostic(QStringLiteral("###### biosensor status: ") + biosensorStatusName(*status));
    onPaired(isPaired(*status));
}

void DevicesWidgetState::onPaired(bool paired)
{
    if (!paired) {
        rebuild([this] { m_pairedInfo.reset(); });
        return;
    }
    if (m_pairedInfo)
        return;
    const StatusRow status { QStringLiteral("Status"), { m_deviceIcon, QStringLiteral("Connected") } };
    rebuild([&] {
        m_pairingIndex = noPairing;
        m_pairedInfo = PairedInfo { pairedLabel(), { status } };
    });
}

void DevicesWidgetState::connect(int index)
{
    if (m_pairingIndex != noPairing || index < 0 || index >= m_availableDevices.size())
        return;
    rebuild([this, index] { m_pairingIndex = index; });

    const QString deviceId = m_availableDevices.at(index).b();
    // The answer is not used: only a health signal ends the pairing state.
    auto done = [](const ConnectivityResult<bool> &result) {
        if (!result.ok())
            diagnostic(result.error().text());
    };
    if (m_deviceType == DeviceType::Scale) {
        m_cm.callPairScale(deviceId, this, done);
    } else {
        diagnostic(QStringLiteral("##### pairing: ") + deviceId);
        m_cm.callPairBiosensor(deviceId, this, done);
    }
}

void DevicesWidgetState::disconnect()
{
    rebuild([this] { m_disconnecting = true; });

    auto done = [this](const ConnectivityResult<bool> &result) {
        if (!result.ok()) {
            // The spinner stays until a health signal reports not paired.
            diagnostic(result.error().text());
            return;
        }
        after(disconnectFallbackMs, [this] {
            rebuild([this] {
                m_disconnecting = false;
                m_pairedInfo.reset();
            });
        });
    };
    if (m_deviceType == DeviceType::Scale)
        m_cm.callUnpairScale(this, done);
    else
        m_cm.callUnpairBiosensor(this, done);
}

namespace {
// What the view binds to that a rebuild may change; compared before and after.
struct Bound
{
    int pairingIndex;
    bool disconnecting;
    std::optional<DevicesWidgetState::PairedInfo> pairedInfo;
    DevicesWidgetState::View view;
};
} // namespace

void DevicesWidgetState::rebuild(const std::function<void()> &changes)
{
    const auto bound = [this] { return Bound { m_pairingIndex, m_disconnecting, m_pairedInfo, m_view }; };
    const Bound before = bound();
    if (changes)
        changes();
    if (m_pairedInfo)
        m_view = Paired;
    else if (!m_availableDevices.isEmpty())
        m_view = List;
    else
        m_view = Loading;
    m_model.show(m_availableDevices, m_pairingIndex);
    ++m_rebuildCount;

    const Bound after = bound();
    if (after.pairingIndex != before.pairingIndex)
        Q_EMIT pairingIndexChanged();
    if (after.disconnecting != before.disconnecting)
        Q_EMIT disconnectingChanged();
    if (after.pairedInfo != before.pairedInfo)
        Q_EMIT pairedInfoChanged();
    if (after.view != before.view)
        Q_EMIT viewChanged();
    Q_EMIT rebuilt();
}

// A one-shot action owned by the page: it never runs once the page is gone,
// nor early, as a coarse timer may by up to 5 %.
void DevicesWidgetState::after(int ms, std::function<void()> action)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, this, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start();
}
