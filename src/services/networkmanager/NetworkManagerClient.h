#pragma once

#include "NmSettingsDict.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

typedef struct _NMClient NMClient;
class NetworkManagerAnswerWatch;

// A D-Bus error answer of NetworkManager (or of the bus).
struct NmCallError
{
    QString name;    // e.g. org.freedesktop.NetworkManager.UnknownConnection
    QString message;
    // "name: message", as the user is shown it.
    QString text() const { return name.isEmpty() ? message : name + QStringLiteral(": ") + message; }
};

// The outcome of an asynchronous call: an object path (or nothing) on
// success, the error otherwise.
struct NmCallResult
{
    QString path;
    std::optional<NmCallError> error;
    bool ok() const { return !error.has_value(); }
};

// One access point as libnm's cache holds it.
struct NmAccessPoint
{
    QString path;
    QByteArray ssid;
    int strength = 0;
    quint32 wpaFlags = 0;
    quint32 rsnFlags = 0;
};

// A saved profile and its settings from libnm's cache; no settings when
// libnm has none for it (yet).
struct NmSavedConnection
{
    QString path;
    std::optional<NmSettingsDict> settings;
};

// The process-wide NetworkManager client (libnm). Creation is asynchronous.
// libnm follows NetworkManager's bus name by itself, also while the client is
// being created: without NetworkManager the client is ready at once and fills
// when NetworkManager appears; with an owner that does not answer, creation
// ends when another process takes the name over (or, empty, after libnm's
// 25 s call time-out) and the client follows the name from then on.
// libnm never asks an owner again that it gave up on like that: when that
// owner answers later, the client is made anew underneath (isAnswering()).
//
// NetworkManager objects are named by their D-Bus object paths and looked
// up in libnm's cache when used, so nothing of GLib reaches the views and a
// path of an object that went away simply reads as absent. Reads come from
// the cache without a bus call; every call is asynchronous, on libnm's own
// bus connection, and its callback is skipped when `context` is gone.
class NetworkManagerClient : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const NmCallResult &)>;
    using SettingsDone = std::function<void(const std::optional<NmSettingsDict> &, const std::optional<NmCallError> &)>;

    static NetworkManagerClient &instance();

    // Starts creating the client; emits ready() or failed() once.
    void connectAsync();
    bool isReady() const { return m_client != nullptr; }
    // nullptr until ready.
    NMClient *client() const { return m_client; }
    // NetworkManager's global state (NMState) from libnm's cache, without a
    // bus call; 0 (unknown) until ready or while NetworkManager is away.
    quint32 globalState() const;
    // Whether NetworkManager's current owner has answered, so the cache
    // holds what it sent; while not, the cache may still hold the state of
    // the owner before it. No bus call.
    bool isAnswering() const;

    // --- cached reads ---
    // The first device of "AllDevices" that is wireless, or empty.
    QString firstWirelessDevice() const;
    // NMDeviceState; 0 (unknown) for a device that is not there.
    quint32 deviceState(const QString &device) const;
    // The device's active connection, or empty.
    QString deviceActiveConnection(const QString &device) const;
    // NMActiveConnectionState; 0 (unknown) when it is not there.
    quint32 activeConnectionState(const QString &activeConnection) const;
    // The saved profile an active connection uses, or empty.
    QString activeConnectionProfile(const QString &activeConnection) const;
    // The first IPv4 address of an active connection, if it has one.
    std::optional<QString> activeConnectionIpv4Address(const QString &activeConnection) const;
    // The wireless device's access point in use, or empty.
    QString activeAccessPoint(const QString &device) const;
    std::optional<NmAccessPoint> accessPoint(const QString &path) const;
    // The access points the wireless device knows now.
    QList<NmAccessPoint> accessPoints(const QString &device) const;
    // The device's LastScan (CLOCK_BOOTTIME ms); -1 when none or unknown.
    qint64 lastScan(const QString &device) const;
    // Every saved profile in NetworkManager's order, with its settings.
    QList<NmSavedConnection> savedConnections() const;

    // --- asynchronous calls ---
    void requestScan(const QString &device, QObject *context, Done done);
    // Stores a profile with exactly these sections and keys, in this order;
    // the result's path is the new profile.
    void addConnection(const NmSettingsDict &settings, QObject *context, Done done);
    // The result's path is the new active connection.
    void activateConnection(const QString &profile, const QString &device, const QString &specificObject,
                            QObject *context, Done done);
    void disconnectDevice(const QString &device, QObject *context, Done done);
    void deleteConnection(const QString &profile, QObject *context, Done done);
    // A profile's settings without secrets (Settings.Connection.GetSettings).
    void getSettings(const QString &profile, QObject *context, SettingsDone done);
    // Gives a saved Wi-Fi profile a new passphrase and changes nothing else
    // of it: every setting libnm holds for it is sent back as it is, known to
    // the shell or not (Settings.Connection.Update2, which replaces the whole
    // profile). Fails without a call when libnm has no such Wi-Fi profile
    // with a security section.
    void replaceWifiPassphrase(const QString &profile, const QString &passphrase, QObject *context, Done done);

Q_SIGNALS:
    void ready();
    void failed(const QString &message);
    // Every state change of every device, with NMDeviceStateReason, as
    // NetworkManager announced it: a failure passes too fast to be polled.
    void deviceStateChanged(const QString &device, quint32 newState, quint32 oldState, quint32 reason);

private:
    NetworkManagerClient() = default;
    // A client is created; when it is ready it takes the current one's place.
    void createClient();
    static void onCreated(void *source, void *result, void *self);
    void replaceClient(NMClient *client);
    static void onDeviceAdded(void *client, void *device, void *self);
    static void onDeviceStateChanged(void *device, unsigned newState, unsigned oldState, unsigned reason, void *self);

    NMClient *m_client = nullptr;
    NetworkManagerAnswerWatch *m_watch = nullptr;
    // The client being created, and its watch.
    NetworkManagerAnswerWatch *m_nextWatch = nullptr;
    bool m_connecting = false;
};

// The shell's NetworkManager client.
NetworkManagerClient &nmClient();
