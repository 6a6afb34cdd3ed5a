/*
 * Drives the page that pairs, shows and disconnects one device, a scale or a biosensor. open()
 * subscribes to the service's device lists and health codes; connect() and disconnect() send calls
 * whose answers mostly report failure, while health codes decide whether the device counts as
 * paired. Changes to what the view shows pass through rebuild(), which picks the view, updates the
 * list model and emits the signals due. Calls carry numbers from one shared counter, so an answer
 * that comes too late is recognised and dropped.
 */
#include "DevicesWidgetState.h"

#include "core/Diagnostics.h"
#include "core/OutsideText.h"
#include "services/connectivity/BiosensorStatus.h"
#include "services/connectivity/OrvekConnManager.h"
#include "services/connectivity/ScaleStatus.h"
#include "ui/theme/Icons.h"

#include <QTimer>
#include <QVariantMap>

namespace {

// setDevice() casts between the two enums by number, so their values have to agree.
static_assert(int(DevicesWidgetState::Biosensor) == int(DeviceType::Biosensor));
static_assert(int(DevicesWidgetState::Scale) == int(DeviceType::Scale));

QString biosensorStatusName(biosensorStatus status)
{
    // Indexed by the status value, so the names must stay in the order of the enum.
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

// A status not listed here, such as the one named "reconnecting", counts as not paired and makes
// onPaired() take the paired view away.
bool isPaired(biosensorStatus status)
{
    return status == biosensorStatus::paired || status == biosensorStatus::idle
        || status == biosensorStatus::connected || status == biosensorStatus::transmitting;
}

} // namespace

DevicesWidgetState::DevicesWidgetState(QObject *parent) : QObject(parent), m_cm(orvekConnManager())
{
    // Precise: a coarse timer may fire up to 5 % early.
    for (QTimer *timer : { &m_pairTimeout, &m_unpairTimeout, &m_messageTimer }) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    m_messageTimer.setInterval(messageMs);
    QObject::connect(&m_pairTimeout, &QTimer::timeout, this, [this] {
        pairingFailed(QStringLiteral("no answer to the pairing call in %1 ms").arg(m_callTimeoutMs));
    });
    QObject::connect(&m_unpairTimeout, &QTimer::timeout, this, [this] {
        unpairingFailed(QStringLiteral("no answer to the unpairing call in %1 ms").arg(m_callTimeoutMs));
    });
    QObject::connect(&m_messageTimer, &QTimer::timeout, this, [this] {
        m_message.clear();
        Q_EMIT messageChanged();
    });
}

DevicesWidgetState::DevicesWidgetState(DeviceType type, QObject *parent) : DevicesWidgetState(parent)
{
    // Set before open(), which chooses the icon and the subscriptions by it.
    m_deviceType = type;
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

// Looked up by id on each call, because a new list may move the device to another row. When the
// list no longer holds it the result is noPairing, although m_pairing is still set.
int DevicesWidgetState::pairingIndex() const
{
    if (!m_pairing)
        return noPairing;
    for (qsizetype i = 0; i < m_availableDevices.size(); ++i)
        if (m_availableDevices.at(i).b() == m_pairing->b())
            return int(i);
    return noPairing;
}

void DevicesWidgetState::setCallTimeoutMs(int ms)
{
    if (ms == m_callTimeoutMs || ms < 0)
        return;
    // Applies from the next call on; a time-out already running keeps its span.
    m_callTimeoutMs = ms;
    Q_EMIT callTimeoutMsChanged();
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
    // By now QML has assigned the initial properties, so open() sees the device the page was
    // declared with. After the constructor that takes a type, this does nothing.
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
    // An empty list is also applied at once. A device reported one second after it is therefore
    // shown for about two seconds, until the delayed clearing removes it.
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

// Health codes can repeat, so a device already shown as paired causes no rebuild. A "not paired"
// code leaves m_pairing alone: such codes may arrive while a pairing call is under way and must
// not stop its spinner.
void DevicesWidgetState::onPaired(bool paired)
{
    if (!paired) {
        rebuild([this] { m_pairedInfo.reset(); });
        return;
    }
    if (m_pairedInfo)
        return;
    const StatusRow status { QStringLiteral("Status"), { m_deviceIcon, QStringLiteral("Connected") } };
    // Paired: whatever the pairing call still answers changes nothing.
    m_pairCall = 0;
    m_pairTimeout.stop();
    rebuild([&] {
        m_pairing.reset();
        m_pairedInfo = PairedInfo { pairedLabel(), { status } };
    });
}

// Ignored while another pairing is under way. The spinner shows from the rebuild on, before the
// service has answered.
void DevicesWidgetState::connect(int index)
{
    if (m_pairing || index < 0 || index >= m_availableDevices.size())
        return;
    const DevicePair device = m_availableDevices.at(index);
    rebuild([&] { m_pairing = device; });

    const quint64 call = m_pairCall = ++m_lastCall;
    // Started before the call goes out, so that an answer delivered at once would still find it
    // running and stop it.
    m_pairTimeout.start(m_callTimeoutMs);
    // A true answer only says the service took the call: a health signal
    // ends the pairing state.
    auto done = [this, call](const ConnectivityResult<bool> &result) {
        // If call 7 times out, pairingFailed() sets m_pairCall to 0; a late answer to call 7 then
        // finds 7 != 0 and is dropped.
        if (call != m_pairCall)
            return;
        // Stopped before the result is judged: once the service has taken the call, a slow health
        // signal is not reported as a time-out.
        m_pairTimeout.stop();
        if (!result.ok())
            pairingFailed(result.error().text());
        else if (!result.value())
            pairingFailed(QStringLiteral("the service refused to pair"));
    };
    // The bus gives up a little after the page, so the page's time-out is
    // the one that counts.
    const int busTimeoutMs = m_callTimeoutMs + 1000;
    if (m_deviceType == DeviceType::Scale) {
        m_cm.callPairScale(device.b(), this, done, busTimeoutMs);
    } else {
        diagnostic(QStringLiteral("##### pairing: ") + device.b());
        m_cm.callPairBiosensor(device.b(), this, done, busTimeoutMs);
    }
}

// Asks the service to unpair and shows the spinner meanwhile. The paired view stays until a health
// code or the fallback below removes it, so a failed call can simply be tried again.
void DevicesWidgetState::disconnect()
{
    rebuild([this] { m_disconnecting = true; });

    // Tapped again while spinning: only the newest call counts.
    const quint64 call = m_unpairCall = ++m_lastCall;
    m_unpairTimeout.start(m_callTimeoutMs);
    auto done = [this, call](const ConnectivityResult<bool> &result) {
        if (call != m_unpairCall)
            return;
        m_unpairTimeout.stop();
        if (!result.ok()) {
            unpairingFailed(result.error().text());
            return;
        }
        if (!result.value()) {
            unpairingFailed(QStringLiteral("the service refused to unpair"));
            return;
        }
        m_unpairCall = 0;
        // After a success the spinner runs on until this fires. It clears the paired view itself,
        // so the page does not hang on a health signal that never comes.
        after(disconnectFallbackMs, [this] {
            rebuild([this] {
                m_disconnecting = false;
                m_pairedInfo.reset();
            });
        });
    };
    const int busTimeoutMs = m_callTimeoutMs + 1000;
    if (m_deviceType == DeviceType::Scale)
        m_cm.callUnpairScale(this, done, busTimeoutMs);
    else
        m_cm.callUnpairBiosensor(this, done, busTimeoutMs);
}

void DevicesWidgetState::pairingFailed(const QString &why)
{
    if (!m_pairing)
        return;
    diagnostic(why);
    m_pairCall = 0;
    m_pairTimeout.stop();
    // Copied, because the rebuild resets m_pairing and the message still needs the name, or the id
    // when the name is empty.
    const DevicePair device = *m_pairing;
    rebuild([this] { m_pairing.reset(); });
    showMessage(QStringLiteral("Could not pair ") + OutsideText::shown(device.a().isEmpty() ? device.b() : device.a()));
}

void DevicesWidgetState::unpairingFailed(const QString &why)
{
    // The reason goes to the log only; the user sees the short message below.
    diagnostic(why);
    m_unpairCall = 0;
    m_unpairTimeout.stop();
    // The paired view stays, with a button that can be tapped again. A
    // device the service meanwhile reported gone needs no message.
    rebuild([this] { m_disconnecting = false; });
    if (m_pairedInfo)
        showMessage(QStringLiteral("Could not disconnect ") + pairedLabel());
}

void DevicesWidgetState::showMessage(const QString &text)
{
    m_message = text;
    // Starting a running timer restarts it, so a new message gets its full time and is not cleared
    // by the time-out of the one before.
    m_messageTimer.start();
    Q_EMIT messageChanged();
}

namespace {
// What the view binds to that a rebuild may change; compared before and after.
struct Bound
{
    // Compared apart from the flag below: a new list can move the pairing row while the pairing
    // itself goes on.
    int pairingIndex;
    bool pairing;
    bool disconnecting;
    std::optional<DevicesWidgetState::PairedInfo> pairedInfo;
    DevicesWidgetState::View view;
};
} // namespace

// Runs `changes` between two snapshots and emits a signal for each difference. A bound value
// changed outside `changes` is already in the first snapshot, so its signal would be missed.
// Without a function, only the view and the model are brought up to date.
void DevicesWidgetState::rebuild(const std::function<void()> &changes)
{
    const auto bound = [this] { return Bound { pairingIndex(), pairing(), m_disconnecting, m_pairedInfo, m_view }; };
    const Bound before = bound();
    if (changes)
        changes();
    // Pairing wins over the list. A list kept meanwhile shows again as soon as m_pairedInfo is
    // reset.
    if (m_pairedInfo)
        m_view = Paired;
    else if (!m_availableDevices.isEmpty())
        m_view = List;
    else
        m_view = Loading;
    m_model.show(m_availableDevices, pairingIndex());
    ++m_rebuildCount;

    // The signals come last, when members, view and model agree, so a handler that reads another
    // property gets its new value.
    const Bound after = bound();
    if (after.pairingIndex != before.pairingIndex)
        Q_EMIT pairingIndexChanged();
    if (after.pairing != before.pairing)
        Q_EMIT pairingChanged();
    if (after.disconnecting != before.disconnecting)
        Q_EMIT disconnectingChanged();
    if (after.pairedInfo != before.pairedInfo)
        Q_EMIT pairedInfoChanged();
    if (after.view != before.view)
        Q_EMIT viewChanged();
    // Emitted on each rebuild, even when nothing bound has changed.
    Q_EMIT rebuilt();
}

// A one-shot action owned by the page: it never runs once the page is gone,
// nor early, as a coarse timer may by up to 5 %.
void DevicesWidgetState::after(int ms, std::function<void()> action)
{
    // Each call gets its own timer, so several delayed actions can be pending side by side.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, this, [timer, action = std::move(action)] {
        // Not a plain delete: the timer is still emitting its signal at this point.
        timer->deleteLater();
        action();
    });
    timer->start();
}
