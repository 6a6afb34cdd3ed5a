#pragma once

#include "BiosensorRecord.h"
#include "ComOrvekConnectivityManagerAvailableBiosensors.h"
#include "ComOrvekConnectivityManagerAvailableScales.h"
#include "ComOrvekConnectivityManagerBiosensorHealth.h"
#include "ComOrvekConnectivityManagerScaleData.h"
#include "ComOrvekConnectivityManagerScaleHealth.h"
#include "ConnectivityResult.h"
#include "SignalStream.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class ServiceOwnerTracker;

// Proxy of the connectivity manager service (com.Orvek.Connectivity.Manager
// on the system bus), which owns the scale and the biosensor.
//
// Streams: the five signals of the service, typed; see SignalStream.
// Calls: asynchronous; the callback runs later on this thread with the
// result, unless `context` (when given) has been destroyed by then.
class ComOrvekConnectivityManager : public QObject
{
    Q_OBJECT
    // Declared first: the streams are built from them.
    QDBusConnection m_bus;
    QString m_path;
    ServiceOwnerTracker *m_owner;

public:
    static const QString serviceName;
    static const QString interfaceName;
    static const QString defaultPath;

    ComOrvekConnectivityManager(const QDBusConnection &bus, const QString &path, QObject *parent = nullptr);

    QDBusConnection connection() const { return m_bus; }
    QString service() const { return serviceName; }
    QString path() const { return m_path; }
    // Unique name of the service's current owner ("" none or not known yet);
    // it is followed from the first listener of any stream on.
    QString serviceOwner() const;
    bool serviceOwnerKnown() const;

    SignalStream<ComOrvekConnectivityManagerAvailableBiosensors> *const availableBiosensors;
    SignalStream<ComOrvekConnectivityManagerAvailableScales> *const availableScales;
    SignalStream<ComOrvekConnectivityManagerBiosensorHealth> *const biosensorHealth;
    SignalStream<ComOrvekConnectivityManagerScaleData> *const scaleData;
    SignalStream<ComOrvekConnectivityManagerScaleHealth> *const scaleHealth;

    using BoolCallback = std::function<void(const ConnectivityResult<bool> &)>;
    using TextCallback = std::function<void(const ConnectivityResult<QString> &)>;
    using BiosensorCallback = std::function<void(const ConnectivityResult<QList<BiosensorRecord>> &)>;

    // The pairing calls. `timeoutMs`: how long the bus waits for the answer
    // before failing the call with NoReply; -1 is the bus's default (25 s).
    void callPairScale(const QString &deviceId, const QObject *context, BoolCallback done, int timeoutMs = -1);
    void callPairBiosensor(const QString &deviceId, const QObject *context, BoolCallback done,
                           int timeoutMs = -1);
    void callUnpairScale(const QObject *context, BoolCallback done, int timeoutMs = -1);
    void callUnpairBiosensor(const QObject *context, BoolCallback done, int timeoutMs = -1);

    // The Biosensor property, "a(snsn)".
    void getBiosensor(const QObject *context, BiosensorCallback done);
    // The Version property, "s".
    void getVersion(const QObject *context, TextCallback done);

Q_SIGNALS:
    void serviceOwnerChanged(const QString &owner);

private:
    // Method: a ConnectivityInterface::Method description.
    template <typename Method>
    void callBool(const QVariantList &arguments, const QObject *context, BoolCallback done, int timeoutMs);
    void getProperty(const QString &property, const QObject *context,
                     std::function<void(const QDBusMessage &reply)> done);
};
