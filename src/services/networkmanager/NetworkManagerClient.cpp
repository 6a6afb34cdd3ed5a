/*
 * Keeps one libnm client for the process and hands out its cache as plain Qt values, with D-Bus
 * calls answered through callbacks. createClient starts the asynchronous creation, onCreated
 * finishes it, and replaceClient swaps the new client in and sets up the device signal handlers,
 * so the first client and later ones take the same path. Reads mostly look an object up by path
 * through cached() and copy out what they need. Calls go through call(), whose PendingCall travels
 * to onCallDone as user data; replaceWifiPassphrase uses libnm's own update function instead.
 * Until creation succeeds, reads report absence and calls answer with an error.
 */
#include "NetworkManagerClient.h"

#include "NetworkManagerAnswerWatch.h"
#include "NmSettingsVariant.h"
#include "WifiSecretAgent.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <NetworkManager.h>
#include <memory>
#include <utility>

namespace {

const char *const nmBusName = "org.freedesktop.NetworkManager";

// A call in flight; its callback runs only while the context lives.
struct PendingCall
{
    // Turns null when the context object is destroyed, which is how a late reply is dropped
    // without touching freed memory.
    QPointer<QObject> context;
    std::function<void(GVariant *reply, const std::optional<NmCallError> &error)> handle;
};

// Splits a GLib error into a D-Bus name and a message. An error sent by the remote side brings its
// own name; one raised locally gets a name encoded from its GError domain and code. The error is
// not freed here: the caller still clears it.
NmCallError callError(GError *error)
{
    if (!error)
        return { QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("unknown error") };
    gchar *remote = g_dbus_error_get_remote_error(error);
    gchar *name = remote ? remote : g_dbus_error_encode_gerror(error);
    // GDBus puts the remote name in front of the message, and stripping it keeps text() from
    // showing the name twice: "GDBus.Error:org.example.Oops: no" becomes "no".
    if (remote)
        g_dbus_error_strip_remote_error(error);
    NmCallError result { QString::fromUtf8(name), QString::fromUtf8(error->message) };
    // Both ways of getting the name return a newly allocated string, so one free fits either.
    g_free(name);
    return result;
}

void onCallDone(GObject *source, GAsyncResult *result, gpointer data)
{
    // Takes back the PendingCall that call() gave away, so it is freed on return even when the
    // context is gone.
    std::unique_ptr<PendingCall> call(static_cast<PendingCall *>(data));
    GError *error = nullptr;
    // Finished even for a vanished context, because it hands over a reply or an error that has to
    // be released below.
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (call->context) {
        if (reply)
            call->handle(reply, std::nullopt);
        else
            call->handle(nullptr, callError(error));
    }
    // The handler only borrowed the reply, so whatever it wants to keep it must have copied by
    // now.
    if (reply)
        g_variant_unref(reply);
    g_clear_error(&error);
}

// Accepts null, which libnm's getters return when there is no such object, so a getter can be
// nested in the call and absence comes out as an empty path.
QString pathOf(gpointer object)
{
    if (!object)
        return {};
    const char *path = nm_object_get_path(NM_OBJECT(object));
    return path ? QString::fromUtf8(path) : QString();
}

// An SSID is at most 32 bytes; NetworkManager never reports a longer one.
constexpr qsizetype maxSsidBytes = 32;

// A longer SSID cut to 32 bytes, never inside a UTF-8 sequence, so no page
// lays out more than a real network's name. One log line per access point.
QByteArray boundedSsid(const QString &path, const char *bytes, qsizetype size)
{
    if (size <= maxSsidBytes)
        return QByteArray(bytes, size);
    // Starts at the first byte to be dropped and steps back while that byte continues a character.
    // With twelve 3-byte characters (36 bytes), bytes 32 and 31 are continuations and byte 30
    // starts a character, so 30 bytes remain: ten whole characters. Reading bytes[32] is in range
    // because size is above 32 here.
    qsizetype end = maxSsidBytes;
    // Unsigned: plain char is unsigned on some platforms and signed on others.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    // Shared by the whole process and never emptied. Without it each read of the same access point
    // would log again.
    static QSet<QString> reported;
    if (!reported.contains(path)) {
        reported.insert(path);
        qWarning("Wi-Fi: SSID of %s cut from %lld to %lld bytes", qUtf8Printable(path), qlonglong(size),
                 qlonglong(end));
    }
    return QByteArray(bytes, end);
}

NmAccessPoint accessPointOf(NMAccessPoint *ap)
{
    NmAccessPoint result;
    result.path = pathOf(ap);
    // An access point may have no SSID in the cache, and ssid then stays empty. The bytes belong
    // to libnm; boundedSsid copies them.
    if (GBytes *ssid = nm_access_point_get_ssid(ap)) {
        gsize size = 0;
        const auto *bytes = static_cast<const char *>(g_bytes_get_data(ssid, &size));
        result.ssid = boundedSsid(result.path, bytes, qsizetype(size));
    }
    result.strength = nm_access_point_get_strength(ap);
    result.wpaFlags = quint32(nm_access_point_get_wpa_flags(ap));
    result.rsnFlags = quint32(nm_access_point_get_rsn_flags(ap));
    return result;
}

} // namespace

NetworkManagerClient &NetworkManagerClient::instance()
{
    static NetworkManagerClient *client = new NetworkManagerClient; // lives for the process
    return *client;
}

NetworkManagerClient &nmClient()
{
    return NetworkManagerClient::instance();
}

void NetworkManagerClient::connectAsync()
{
    // Does nothing once a client exists or is on its way. After a failed first creation neither
    // holds, so another call tries again.
    if (m_client || m_connecting)
        return;
    createClient();
}

void NetworkManagerClient::createClient()
{
    // Set before the creation starts, so that neither connectAsync nor the watch's signal begins a
    // second one beside it.
    m_connecting = true;
    // libnm runs its callbacks on the thread-default GLib main context, which
    // Qt's GLib event dispatcher iterates on the UI thread.
    // The shell never reads NetworkManager's permissions: skip fetching them.
    auto *client = static_cast<NMClient *>(g_object_new(NM_TYPE_CLIENT, NM_CLIENT_INSTANCE_FLAGS,
                                                        NM_CLIENT_INSTANCE_FLAGS_NO_AUTO_FETCH_PERMISSIONS, nullptr));
    // Watched before it fetches anything, so its first fetch counts too.
    m_nextWatch = new NetworkManagerAnswerWatch(client, this);
    // The reference from g_object_new travels through this call: onCreated gets the object back as
    // its source and either keeps or releases it. Passing a bare this works because the instance
    // is never destroyed.
    g_async_initable_init_async(G_ASYNC_INITABLE(client), G_PRIORITY_DEFAULT, nullptr,
                                reinterpret_cast<GAsyncReadyCallback>(&NetworkManagerClient::onCreated), this);
}

void NetworkManagerClient::onCreated(void *source, void *result, void *self)
{
    auto *that = static_cast<NetworkManagerClient *>(self);
    auto *client = static_cast<NMClient *>(source);
    // Cleared before any signal goes out, so a receiver of failed() can call connectAsync again
    // right away.
    that->m_connecting = false;
    GError *error = nullptr;
    if (!g_async_initable_init_finish(G_ASYNC_INITABLE(client), static_cast<GAsyncResult *>(result), &error)) {
        const QString message = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        delete std::exchange(that->m_nextWatch, nullptr);
        g_object_unref(client);
        // A current watch means this was to be a replacement. Reads go on from the client in use
        // and failed() is not emitted; only a failed first creation is announced.
        if (that->m_watch) {
            that->m_watch->askAgainLater(); // the current client stays
            return;
        }
        Q_EMIT that->failed(message);
        return;
    }
    // Must be taken before replaceClient sets m_client. Read afterwards it would be false even for
    // the first client, and ready() would never be emitted.
    const bool first = !that->m_client;
    that->replaceClient(client);
    if (!first)
        return;
    // NetworkManager asks the shell again for a refused Wi-Fi passphrase only
    // through a registered agent.
    WifiSecretAgent::instance().start();
    // Comes last, with m_client and m_watch in place, so a receiver can read and call at once. A
    // replacement client does not repeat it.
    Q_EMIT that->ready();
}

void NetworkManagerClient::replaceClient(NMClient *client)
{
    // The old devices are reached through the old client, so their handlers must go before it is
    // released. A device object that outlived it would otherwise go on reporting here.
    if (NMClient *old = m_client) {
        const GPtrArray *devices = nm_client_get_all_devices(old);
        for (guint i = 0; devices && i < devices->len; ++i)
            g_signal_handlers_disconnect_by_data(devices->pdata[i], this);
        g_signal_handlers_disconnect_by_data(old, this);
        // Deleting the watch also ends its connection to the lambda below, so an old watch can no
        // longer ask for a new client.
        delete m_watch;
        g_object_unref(old);
    }
    m_client = client;
    // Leaves m_nextWatch empty for the next creation. From here on the client and its own watch
    // are both set.
    m_watch = std::exchange(m_nextWatch, nullptr);
    // An owner libnm gave up on answers now: a new client fetches from it.
    connect(m_watch, &NetworkManagerAnswerWatch::ownerAnswersUnfetched, this, [this] {
        // A creation already running will replace this client anyway, and a second one would
        // overwrite m_nextWatch.
        if (!m_connecting)
            createClient();
    });
    // Devices of a restarted NetworkManager come as new objects: added ones
    // are followed as they come.
    g_signal_connect(client, NM_CLIENT_ANY_DEVICE_ADDED, G_CALLBACK(&NetworkManagerClient::onDeviceAdded), this);
    // Devices already in the cache do not announce themselves again, so they are connected by
    // hand. This follows the signal connection directly, without a return to the event loop, so a
    // device is neither missed nor connected twice.
    const GPtrArray *devices = nm_client_get_all_devices(client);
    for (guint i = 0; devices && i < devices->len; ++i)
        onDeviceAdded(client, devices->pdata[i], this);
}

// Serves both as handler of the client's signal and as a plain function for replaceClient. The
// untyped pointers fit the C signature with which GLib calls it.
void NetworkManagerClient::onDeviceAdded(void *, void *device, void *self)
{
    // The handler goes with the device object.
    g_signal_connect(device, "state-changed", G_CALLBACK(&NetworkManagerClient::onDeviceStateChanged), self);
}

void NetworkManagerClient::onDeviceStateChanged(void *device, unsigned newState, unsigned oldState, unsigned reason,
                                                void *self)
{
    // The path is read while the device object is at hand, so receivers get a string and no GLib
    // pointer.
    Q_EMIT static_cast<NetworkManagerClient *>(self)->deviceStateChanged(pathOf(device), newState, oldState, reason);
}

quint32 NetworkManagerClient::globalState() const
{
    // libnm keeps the last state after NetworkManager has left the bus.
    return m_client && nm_client_get_nm_running(m_client) ? quint32(nm_client_get_state(m_client)) : 0;
}

// False before the first client is ready, when m_watch is null. While a replacement is being
// created, this still speaks for the client in use.
bool NetworkManagerClient::isAnswering() const
{
    return m_watch && m_watch->isAnswering();
}

// --- cached reads ---

namespace {

// Finds an object in libnm's cache by path. No client, an empty path, an unknown path and an
// object of another type all give null, so an access point's path handed to deviceState reads as
// 0. The pointer is borrowed from libnm: use it at once and do not store it.
template<typename T>
T *cached(NMClient *client, const QString &path, GType type)
{
    if (!client || path.isEmpty())
        return nullptr;
    NMObject *object = nm_client_get_object_by_path(client, path.toUtf8().constData());
    // The cast below checks nothing itself, so this test is what makes it valid. T and type must
    // name the same class.
    if (!object || !G_TYPE_CHECK_INSTANCE_TYPE(object, type))
        return nullptr;
    return reinterpret_cast<T *>(object);
}

} // namespace

// The order is libnm's, so with two Wi-Fi adapters the one listed first is the answer.
QString NetworkManagerClient::firstWirelessDevice() const
{
    if (!m_client)
        return {};
    const GPtrArray *devices = nm_client_get_all_devices(m_client);
    for (guint i = 0; devices && i < devices->len; ++i) {
        if (NM_IS_DEVICE_WIFI(devices->pdata[i]))
            return pathOf(devices->pdata[i]);
    }
    return {};
}

quint32 NetworkManagerClient::deviceState(const QString &device) const
{
    NMDevice *dev = cached<NMDevice>(m_client, device, NM_TYPE_DEVICE);
    return dev ? quint32(nm_device_get_state(dev)) : 0;
}

QString NetworkManagerClient::deviceActiveConnection(const QString &device) const
{
    NMDevice *dev = cached<NMDevice>(m_client, device, NM_TYPE_DEVICE);
    return dev ? pathOf(nm_device_get_active_connection(dev)) : QString();
}

quint32 NetworkManagerClient::activeConnectionState(const QString &activeConnection) const
{
    auto *ac = cached<NMActiveConnection>(m_client, activeConnection, NM_TYPE_ACTIVE_CONNECTION);
    return ac ? quint32(nm_active_connection_get_state(ac)) : 0;
}

QString NetworkManagerClient::activeConnectionProfile(const QString &activeConnection) const
{
    auto *ac = cached<NMActiveConnection>(m_client, activeConnection, NM_TYPE_ACTIVE_CONNECTION);
    if (!ac)
        return {};
    NMRemoteConnection *profile = nm_active_connection_get_connection(ac);
    // An active connection can be in the cache without its profile, for example when this user may
    // not see the profile.
    if (!profile)
        return {};
    const char *path = nm_connection_get_path(NM_CONNECTION(profile));
    return path ? QString::fromUtf8(path) : QString();
}

// Walks from the active connection to its IPv4 configuration and on to the first address. A gap at
// any step, such as no address obtained yet, gives nullopt. The text carries no prefix length.
std::optional<QString> NetworkManagerClient::activeConnectionIpv4Address(const QString &activeConnection) const
{
    auto *ac = cached<NMActiveConnection>(m_client, activeConnection, NM_TYPE_ACTIVE_CONNECTION);
    if (!ac)
        return std::nullopt;
    NMIPConfig *config = nm_active_connection_get_ip4_config(ac);
    if (!config)
        return std::nullopt;
    GPtrArray *addresses = nm_ip_config_get_addresses(config);
    if (!addresses || addresses->len == 0)
        return std::nullopt;
    const char *address = nm_ip_address_get_address(static_cast<NMIPAddress *>(addresses->pdata[0]));
    if (!address)
        return std::nullopt;
    return QString::fromUtf8(address);
}

// Looked up as a Wi-Fi device, so the path of a wired one gives an empty result, just like a Wi-Fi
// device that uses no access point.
QString NetworkManagerClient::activeAccessPoint(const QString &device) const
{
    auto *wifi = cached<NMDeviceWifi>(m_client, device, NM_TYPE_DEVICE_WIFI);
    return wifi ? pathOf(nm_device_wifi_get_active_access_point(wifi)) : QString();
}

std::optional<NmAccessPoint> NetworkManagerClient::accessPoint(const QString &path) const
{
    auto *ap = cached<NMAccessPoint>(m_client, path, NM_TYPE_ACCESS_POINT);
    if (!ap)
        return std::nullopt;
    return accessPointOf(ap);
}

// An unknown device and one that sees no networks both give an empty list; the caller can't tell
// them apart here.
QList<NmAccessPoint> NetworkManagerClient::accessPoints(const QString &device) const
{
    QList<NmAccessPoint> result;
    auto *wifi = cached<NMDeviceWifi>(m_client, device, NM_TYPE_DEVICE_WIFI);
    if (!wifi)
        return result;
    const GPtrArray *aps = nm_device_wifi_get_access_points(wifi);
    for (guint i = 0; aps && i < aps->len; ++i)
        result.append(accessPointOf(static_cast<NMAccessPoint *>(aps->pdata[i])));
    return result;
}

qint64 NetworkManagerClient::lastScan(const QString &device) const
{
    auto *wifi = cached<NMDeviceWifi>(m_client, device, NM_TYPE_DEVICE_WIFI);
    return wifi ? qint64(nm_device_wifi_get_last_scan(wifi)) : -1;
}

QList<NmSavedConnection> NetworkManagerClient::savedConnections() const
{
    QList<NmSavedConnection> result;
    if (!m_client)
        return result;
    const GPtrArray *connections = nm_client_get_connections(m_client);
    for (guint i = 0; connections && i < connections->len; ++i) {
        NMConnection *connection = NM_CONNECTION(connections->pdata[i]);
        NmSavedConnection saved;
        const char *path = nm_connection_get_path(connection);
        saved.path = path ? QString::fromUtf8(path) : QString();
        // Every setting libnm holds, as NetworkManager sent it (no secrets).
        if (GVariant *settings = nm_connection_to_dbus(connection, NM_CONNECTION_SERIALIZE_ALL)) {
            // The serialized settings come as a floating reference. Sinking it makes it ours, so
            // the unref below frees it.
            g_variant_ref_sink(settings);
            saved.settings = nmSettingsFromVariant(settings);
            g_variant_unref(settings);
        }
        // Added even when the settings could not be had, so the profile's path is still listed.
        result.append(saved);
    }
    return result;
}

// --- asynchronous calls ---

namespace {

// Sends one method call, or answers with an error when it can't be sent. Either way it takes over
// the floating parameters and the handler, so callers release nothing.
void call(NMClient *client, const QString &path, const char *interface, const char *method, GVariant *parameters,
          const GVariantType *replyType, QObject *context,
          std::function<void(GVariant *, const std::optional<NmCallError> &)> handle)
{
    GDBusConnection *bus = client ? nm_client_get_dbus_connection(client) : nullptr;
    const QByteArray objectPath = path.toUtf8();
    // An empty or malformed path is refused here, since GDBus requires a valid one. A missing
    // client decides the error first: without a bus the answer is ServiceUnknown, whatever the
    // path.
    if (!bus || !g_variant_is_object_path(objectPath.constData())) {
        // No call will consume these floating parameters, so sinking and releasing them is what
        // frees them.
        if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
        const NmCallError error = bus ? NmCallError { QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                                      QStringLiteral("no such object") }
                                      : NmCallError { QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                                      QStringLiteral("NetworkManager is not available") };
        // Answered later like any call, never from inside the caller.
        QTimer::singleShot(0, context, [handle = std::move(handle), error] { handle(nullptr, error); });
        return;
    }
    // Owned by onCallDone from here on. There is no cancellable: losing the context drops the
    // callback, but the call itself still reaches NetworkManager.
    auto *pending = new PendingCall { context, std::move(handle) };
    // The -1 selects GDBus's default time-out. A reply of another type than replyType arrives as
    // an error, while a null replyType accepts any reply.
    g_dbus_connection_call(bus, nmBusName, objectPath.constData(), interface, method, parameters, replyType,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &onCallDone, pending);
}

std::function<void(GVariant *, const std::optional<NmCallError> &)> toResult(NetworkManagerClient::Done done)
{
    return [done = std::move(done)](GVariant *reply, const std::optional<NmCallError> &error) {
        NmCallResult result;
        result.error = error;
        // AddConnection and ActivateConnection answer with a single object path. Other replies
        // leave path empty, so success is judged by ok() and not by the path.
        if (reply && g_variant_is_of_type(reply, G_VARIANT_TYPE("(o)"))) {
            const char *path = nullptr;
            // The "&" borrows the string from the reply, which is released after the handler
            // returns; the QString below is the copy that stays.
            g_variant_get(reply, "(&o)", &path);
            result.path = QString::fromUtf8(path);
        }
        done(result);
    };
}

// D-Bus has no empty object path, so "/" stands for "none given" and leaves that choice to
// NetworkManager.
QByteArray objectPathOrRoot(const QString &path)
{
    return path.isEmpty() ? QByteArrayLiteral("/") : path.toUtf8();
}

} // namespace

void NetworkManagerClient::requestScan(const QString &device, QObject *context, Done done)
{
    // The call takes a dictionary of options, and an empty one is sent. With no elements to infer
    // it from, the element type has to be named.
    call(m_client, device, NM_DBUS_INTERFACE_DEVICE_WIRELESS, "RequestScan",
         g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)), nullptr, context,
         toResult(std::move(done)));
}

void NetworkManagerClient::addConnection(const NmSettingsDict &settings, QObject *context, Done done)
{
    // Straight to D-Bus: libnm's NMConnection would normalise the profile and
    // reorder its keys.
    call(m_client, QStringLiteral(NM_DBUS_PATH_SETTINGS), NM_DBUS_INTERFACE_SETTINGS, "AddConnection",
         g_variant_new("(@a{sa{sv}})", nmSettingsToVariant(settings)), G_VARIANT_TYPE("(o)"), context,
         toResult(std::move(done)));
}

void NetworkManagerClient::activateConnection(const QString &profile, const QString &device,
                                              const QString &specificObject, QObject *context, Done done)
{
    const QByteArray profilePath = objectPathOrRoot(profile);
    const QByteArray devicePath = objectPathOrRoot(device);
    const QByteArray specificPath = objectPathOrRoot(specificObject);
    // call() checks only the path it calls on, which is a constant here. These three are arguments
    // and must be checked before g_variant_new, whose "o" format takes valid object paths only. A
    // bad one gives InvalidArgs even when there is no client.
    if (!g_variant_is_object_path(profilePath.constData()) || !g_variant_is_object_path(devicePath.constData())
        || !g_variant_is_object_path(specificPath.constData())) {
        QTimer::singleShot(0, context, [done = std::move(done)] {
            done({ {}, NmCallError { QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                     QStringLiteral("not an object path") } });
        });
        return;
    }
    call(m_client, QStringLiteral(NM_DBUS_PATH), NM_DBUS_INTERFACE, "ActivateConnection",
         g_variant_new("(ooo)", profilePath.constData(), devicePath.constData(), specificPath.constData()),
         G_VARIANT_TYPE("(o)"), context, toResult(std::move(done)));
}

void NetworkManagerClient::disconnectDevice(const QString &device, QObject *context, Done done)
{
    // The device is the object called on, not an argument, so a bad path ends in the UnknownObject
    // answer of call().
    call(m_client, device, NM_DBUS_INTERFACE_DEVICE, "Disconnect", nullptr, nullptr, context,
         toResult(std::move(done)));
}

void NetworkManagerClient::deleteConnection(const QString &profile, QObject *context, Done done)
{
    call(m_client, profile, NM_DBUS_INTERFACE_SETTINGS_CONNECTION, "Delete", nullptr, nullptr, context,
         toResult(std::move(done)));
}

void NetworkManagerClient::getSettings(const QString &profile, QObject *context, SettingsDone done)
{
    call(m_client, profile, NM_DBUS_INTERFACE_SETTINGS_CONNECTION, "GetSettings", nullptr,
         G_VARIANT_TYPE("(a{sa{sv}})"), context,
         [done = std::move(done)](GVariant *reply, const std::optional<NmCallError> &error) {
             if (!reply) {
                 done(std::nullopt, error);
                 return;
             }
             // The whole reply tuple is passed on, whereas savedConnections passes the bare
             // dictionary; the conversion is relied on for both shapes.
             done(nmSettingsFromVariant(reply), std::nullopt);
         });
}

namespace {

// Reports a refusal from the event loop, so the caller has returned before done runs, and done is
// dropped if the context goes first.
void answerLater(QObject *context, NetworkManagerClient::Done done, const NmCallError &error)
{
    QTimer::singleShot(0, context, [done = std::move(done), error] { done({ {}, error }); });
}

// Does for libnm's update function what onCallDone does for plain calls, with the same ownership
// of the PendingCall. The answer is a dictionary and not an object path, so toResult leaves path
// empty on success.
void onPassphraseReplaced(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<PendingCall> call(static_cast<PendingCall *>(data));
    GError *error = nullptr;
    GVariant *answer = nm_remote_connection_update2_finish(NM_REMOTE_CONNECTION(source), result, &error);
    if (call->context)
        call->handle(answer, answer ? std::nullopt : std::optional<NmCallError>(callError(error)));
    if (answer)
        g_variant_unref(answer);
    g_clear_error(&error);
}

} // namespace

void NetworkManagerClient::replaceWifiPassphrase(const QString &profile, const QString &passphrase, QObject *context,
                                                 Done done)
{
    auto *remote = cached<NMRemoteConnection>(m_client, profile, NM_TYPE_REMOTE_CONNECTION);
    // A profile without a security section has nowhere to put a passphrase, so it is refused like
    // a missing one.
    if (!remote || !nm_connection_get_setting_wireless_security(NM_CONNECTION(remote))) {
        answerLater(context, std::move(done),
                    { QStringLiteral("org.freedesktop.NetworkManager.Settings.InvalidConnection"),
                      QStringLiteral("no saved Wi-Fi profile with a passphrase at that path") });
        return;
    }
    // A copy of libnm's cached profile (which holds no secrets), with only
    // the passphrase set; the cache itself stays as NetworkManager sent it.
    NMConnection *changed = nm_simple_connection_new_clone(NM_CONNECTION(remote));
    // The property setter copies the string, so the temporary UTF-8 bytes need to last only for
    // this statement.
    g_object_set(nm_connection_get_setting_wireless_security(changed), NM_SETTING_WIRELESS_SECURITY_PSK,
                 passphrase.toUtf8().constData(), nullptr);
    // Serializing everything includes the passphrase just set. The result no longer depends on the
    // copy, which can be released before the call.
    GVariant *settings = nm_connection_to_dbus(changed, NM_CONNECTION_SERIALIZE_ALL);
    g_object_unref(changed);
    // Stored where it was stored before; the shell activates it itself, so
    // NetworkManager must not start it on its own in between.
    const auto flags = NMSettingsUpdate2Flags(NM_SETTINGS_UPDATE2_FLAG_BLOCK_AUTOCONNECT);
    auto *pending = new PendingCall { context, toResult(std::move(done)) };
    nm_remote_connection_update2(remote, settings, flags, nullptr, nullptr, &onPassphraseReplaced, pending);
}
