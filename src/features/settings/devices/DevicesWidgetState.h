#pragma once

#include "AvailableDeviceListModel.h"
#include "services/connectivity/AvailableDevice.h"
#include "services/connectivity/DeviceType.h"
#include "core/Pair.h"
#include "core/StatusRows.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ComOrvekConnectivityManager;

// State of the pairing page of one device (scale or biosensor). Everything
// it shows comes from the connectivity manager's signals that arrive while
// the page is open; nothing is kept between visits.
//
// The view follows redrawn(): every property the view binds to notifies
// through it, so a change that the page does not redraw (the scale's list
// while the paired view is shown) stays off the screen until the next one.
class DevicesWidgetState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Device deviceType READ device WRITE setDevice NOTIFY configured)
    Q_PROPERTY(QString deviceIcon READ deviceIcon NOTIFY configured)
    Q_PROPERTY(QString pairedLabel READ pairedLabel NOTIFY configured)
    Q_PROPERTY(AvailableDeviceListModel *devices READ devices CONSTANT)
    Q_PROPERTY(int pairingIndex READ pairingIndex NOTIFY redrawn)
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY redrawn)
    Q_PROPERTY(QVariant pairedInfo READ pairedInfoForView NOTIFY redrawn)
    Q_PROPERTY(View view READ view NOTIFY redrawn)
    Q_PROPERTY(int redrawCount READ redrawCount NOTIFY redrawn)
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
    int pairingIndex() const { return m_pairingIndex; }
    bool disconnecting() const { return m_disconnecting; }
    const std::optional<PairedInfo> &pairedInfo() const { return m_pairedInfo; }
    // null, or {label, rows: [{label, symbol, value}]}.
    QVariant pairedInfoForView() const;
    // The view of the last redraw.
    View view() const { return m_view; }
    int redrawCount() const { return m_redrawCount; }

    // Tap on row `index` of the list: pairs that device. Ignored while a
    // pairing is under way or for a row that is not there.
    Q_INVOKABLE void connect(int index);
    // The "Disconnect" button: unpairs the paired device.
    Q_INVOKABLE void disconnect();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void configured();
    // The page was drawn again from the present state.
    void redrawn();

private:
    void open();
    void onAvailable(const QList<AvailableDevice> &devices);
    void onPaired(bool paired);
    void onScaleHealth(quint32 code);
    void onBiosensorHealth(quint32 code);
    void redraw();
    void after(int ms, std::function<void()> action);

    ComOrvekConnectivityManager &m_cm;
    DeviceType m_deviceType = DeviceType::Scale;
    QString m_deviceIcon;
    bool m_opened = false;

    QList<DevicePair> m_availableDevices;
    int m_pairingIndex = noPairing;
    bool m_disconnecting = false;
    std::optional<PairedInfo> m_pairedInfo;

    AvailableDeviceListModel m_model;
    View m_view = Loading;
    int m_redrawCount = 0;
};
