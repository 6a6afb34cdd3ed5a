#pragma once

#include "AvailableDeviceListModel.h"
#include "core/Pair.h"
#include "core/StatusRows.h"
#include "services/connectivity/AvailableDevice.h"
#include "services/connectivity/DeviceType.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ComOrvekConnectivityManager;

// State of the pairing page of one device (scale or biosensor). Everything
// it shows comes from the connectivity manager's signals that arrive while
// the page is open; nothing is kept between visits.
//
// A pairing or unpairing call that fails, is refused (false) or has no
// answer within callTimeoutMs ends its spinner and says so for four
// seconds in `message`; the spinner of a pairing stays with the device
// tapped (by its id) whatever the list does meanwhile.
//
// The page is rebuilt in steps: each step applies its changes, draws the
// list, and only then signals the properties that changed, so the view never
// sees half of a step. A list that comes without a rebuild (the scale's,
// while the paired view is shown) stays off the screen until the next one.
class DevicesWidgetState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Device deviceType READ device WRITE setDevice NOTIFY deviceTypeChanged)
    Q_PROPERTY(QString deviceIcon READ deviceIcon NOTIFY deviceIconChanged)
    Q_PROPERTY(QString pairedLabel READ pairedLabel NOTIFY pairedLabelChanged)
    Q_PROPERTY(AvailableDeviceListModel *devices READ devices CONSTANT)
    Q_PROPERTY(int pairingIndex READ pairingIndex NOTIFY pairingIndexChanged)
    Q_PROPERTY(bool pairing READ pairing NOTIFY pairingChanged)
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY disconnectingChanged)
    Q_PROPERTY(QVariant pairedInfo READ pairedInfoForView NOTIFY pairedInfoChanged)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(int callTimeoutMs READ callTimeoutMs WRITE setCallTimeoutMs NOTIFY callTimeoutMsChanged)
public:
    // DeviceType for QML; the hub passes it as a number.
    enum Device { Biosensor = int(DeviceType::Biosensor), Scale = int(DeviceType::Scale) };
    Q_ENUM(Device)
    enum View { Loading, List, Paired };
    Q_ENUM(View)

    using DevicePair = Pair<QString, QString>;             // deviceName, deviceId
    using StatusRow = StatusListRow;                       // label, (symbol, value)
    using PairedInfo = Pair<QString, QList<StatusRow>>;    // paired label, status rows

    static constexpr int noPairing = -1;
    static constexpr int biosensorEmptyingMs = 3000;
    static constexpr int disconnectFallbackMs = 3000;
    static constexpr int defaultCallTimeoutMs = 30000;
    static constexpr int messageMs = 4000;

    // For QML: set deviceType, the page opens when the object is complete.
    explicit DevicesWidgetState(QObject *parent = nullptr);
    // Opens at once for `type`.
    explicit DevicesWidgetState(DeviceType type, QObject *parent = nullptr);

    DeviceType deviceType() const { return m_deviceType; }
    Device device() const { return Device(int(m_deviceType)); }
    void setDevice(Device device);
    QString deviceIcon() const { return m_deviceIcon; }
    QString pairedLabel() const;
    AvailableDeviceListModel *devices() { return &m_model; }
    const QList<DevicePair> &availableDevices() const { return m_availableDevices; }
    // The row of the device being paired in the list shown, or noPairing
    // (also while that device is missing from the list).
    int pairingIndex() const;
    // A pairing is under way: no row can be tapped.
    bool pairing() const { return m_pairing.has_value(); }
    // The id of the device being paired ("" none).
    QString pairingId() const { return m_pairing ? m_pairing->b() : QString(); }
    bool disconnecting() const { return m_disconnecting; }
    const std::optional<PairedInfo> &pairedInfo() const { return m_pairedInfo; }
    // null, or {label, rows: [{label, symbol, value}]}.
    QVariant pairedInfoForView() const;
    // The view of the last rebuild.
    View view() const { return m_view; }
    // How many rebuild steps the page has taken.
    int rebuildCount() const { return m_rebuildCount; }
    // The transient message at the page's bottom edge; empty when none.
    QString message() const { return m_message; }
    // How long a pairing or unpairing call may go unanswered (tests shorten it).
    int callTimeoutMs() const { return m_callTimeoutMs; }
    void setCallTimeoutMs(int ms);

    // Tap on row `index` of the list: pairs that device. Ignored while a
    // pairing is under way or for a row that is not there.
    Q_INVOKABLE void connect(int index);
    // The "Disconnect" button: unpairs the paired device.
    Q_INVOKABLE void disconnect();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void deviceTypeChanged();
    void deviceIconChanged();
    void pairedLabelChanged();
    void pairingIndexChanged();
    void disconnectingChanged();
    void pairedInfoChanged();
    void viewChanged();
    void pairingChanged();
    void messageChanged();
    void callTimeoutMsChanged();
    // A rebuild step ended, after the signals of the properties it changed.
    void rebuilt();

private:
    void open();
    void onAvailable(const QList<AvailableDevice> &devices);
    void onPaired(bool paired);
    void onScaleHealth(quint32 code);
    void onBiosensorHealth(quint32 code);
    // One rebuild step: `changes` applied, the view and the list drawn from
    // the fields, then the signals of what changed.
    void rebuild(const std::function<void()> &changes = {});
    void after(int ms, std::function<void()> action);
    // The pairing or unpairing under way did not happen.
    void pairingFailed(const QString &why);
    void unpairingFailed(const QString &why);
    void showMessage(const QString &text);

    ComOrvekConnectivityManager &m_cm;
    DeviceType m_deviceType = DeviceType::Scale;
    QString m_deviceIcon;
    bool m_opened = false;

    QList<DevicePair> m_availableDevices;
    // The device tapped, while its pairing is under way.
    std::optional<DevicePair> m_pairing;
    bool m_disconnecting = false;
    // The call whose answer counts (0 none): an answer to an older one, or
    // one after the time-out, changes nothing.
    quint64 m_pairCall = 0;
    quint64 m_unpairCall = 0;
    quint64 m_lastCall = 0;
    int m_callTimeoutMs = defaultCallTimeoutMs;
    QTimer m_pairTimeout;
    QTimer m_unpairTimeout;
    QString m_message;
    QTimer m_messageTimer;
    std::optional<PairedInfo> m_pairedInfo;

    AvailableDeviceListModel m_model;
    View m_view = Loading;
    int m_rebuildCount = 0;
};
