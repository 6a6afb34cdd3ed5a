/*
 * Drives the Wi-Fi page by polling NetworkManager's client on two timers and turning what it finds
 * into one of three views. open() looks at the devices once the client is ready; then the watcher
 * follows the device state to notice a finished connection or a need for authentication, while the
 * refresher reloads saved profiles, ends a disconnect and scans. Taps on available networks go
 * through m_flow, which reports back by signals. Changes to what the view shows are made inside
 * rebuild(), which recomputes the view, updates the list model and signals only the values that
 * differ.
 */
#include "WifiWidgetState.h"

#include "core/OutsideText.h"
#include "services/networkmanager/NetworkManagerClient.h"
#include "services/networkmanager/NetworkManagerSetting.h"
#include "ui/theme/Icons.h"

#include <QDebug>
#include <QVariantMap>
#include <algorithm>

const QString WifiWidgetState::wifiGlyph = Glyph::wifi;
const QString WifiWidgetState::signalGlyph = Glyph::signalWifi;
const QString WifiWidgetState::lockGlyph = Glyph::signalWifiLock;
const QString WifiWidgetState::binGlyph = Glyph::bin;
const QString WifiWidgetState::shieldGlyph = Glyph::shield;
const QString WifiWidgetState::noShieldGlyph = Glyph::noShield;
const QString WifiWidgetState::globeGlyph = Glyph::globe;
const QString WifiWidgetState::noAddressText = QStringLiteral("Not assigned");

WifiWidgetState::WifiWidgetState(QObject *parent) : QObject(parent), m_nm(nmClient()), m_flow(m_nm)
{
    m_watcher.setInterval(watcherMs);
    m_refresher.setInterval(refresherMs);
    m_messageTimer.setInterval(messageMs);
    m_messageTimer.setSingleShot(true);
    // The message stays its whole four seconds: a coarse timer may end it early.
    m_messageTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_watcher, &QTimer::timeout, this, &WifiWidgetState::watchDeviceState);
    QObject::connect(&m_refresher, &QTimer::timeout, this, &WifiWidgetState::refresh);
    QObject::connect(&m_messageTimer, &QTimer::timeout, this, [this] {
        m_message.clear();
        Q_EMIT messageChanged();
    });
    // The flow's requests are passed on as this object's own signals, so the page needs to know
    // only this class. Its end and failure signals are handled here.
    QObject::connect(&m_flow, &WifiConnectFlow::passwordRequested, this, &WifiWidgetState::passwordRequested);
    QObject::connect(&m_flow, &WifiConnectFlow::passwordRequestWithdrawn, this,
                     &WifiWidgetState::passwordRequestWithdrawn);
    QObject::connect(&m_flow, &WifiConnectFlow::hiddenNetworkRequested, this, &WifiWidgetState::hiddenNetworkRequested);
    QObject::connect(&m_flow, &WifiConnectFlow::attemptEnded, this, &WifiWidgetState::attemptEnded);
    QObject::connect(&m_flow, &WifiConnectFlow::failed, this, &WifiWidgetState::showMessage);
}

void WifiWidgetState::open()
{
    // A second call would connect to ready again or restart the look at the devices.
    if (m_opened)
        return;
    m_opened = true;
    if (!m_nm.isReady()) {
        // Start-up went on without the client: the page reads NetworkManager
        // once the client has connected.
        rebuild();
        // The single-shot connection drops itself after the first ready, so a later one does not
        // run the start-up again.
        QObject::connect(&m_nm, &NetworkManagerClient::ready, this, &WifiWidgetState::lookAtDevices,
                         Qt::SingleShotConnection);
        return;
    }
    lookAtDevices();
}

void WifiWidgetState::lookAtDevices()
{
    // The device list is looked at once: without a wireless device the page
    // stays "Wireless unavailable!".
    rebuild([this] {
        m_wifiDevice = m_nm.firstWirelessDevice();
        m_wirelessDevice = m_wifiDevice;
    });
    // rebuild() runs its changes before it returns, so m_wifiDevice is already set here.
    m_flow.setDevice(m_wifiDevice);
    if (m_wirelessDevice.isEmpty())
        return;

    // A network connected before the page opened is paired now instead of waiting for the watcher.
    // Both the device and its connection must be activated, since either may still be on its way.
    const QString active = m_nm.deviceActiveConnection(m_wifiDevice);
    if (!active.isEmpty() && m_nm.deviceState(m_wifiDevice) == deviceActivated
        && m_nm.activeConnectionState(active) == connectionActivated)
        setPairedNetwork(active);

    m_watcher.start();
    m_refresher.start();
}

// An invalid QVariant stands for no connected network. "ssid" is the raw name for calls back into
// this class, "shownSsid" the one for display.
QVariant WifiWidgetState::pairedNetworkForView() const
{
    if (!m_pairedNetwork)
        return {};
    return QVariantMap { { QStringLiteral("ssid"), m_pairedNetwork->a() },
                         { QStringLiteral("shownSsid"), OutsideText::shown(m_pairedNetwork->a()) },
                         { QStringLiteral("rows"), statusRowsForView(m_pairedNetwork->b()) } };
}

// One title for each entry of m_shownSavedNetworks, in the same order, so a title's position also
// finds its raw SSID.
QStringList WifiWidgetState::savedNetworkTitles() const
{
    QStringList titles;
    titles.reserve(m_shownSavedNetworks.size());
    for (const QString &ssid : m_shownSavedNetworks)
        titles.append(OutsideText::shown(ssid));
    return titles;
}

void WifiWidgetState::setSelectedList(int list)
{
    // 0 is the available list and 1 the saved one; other values are ignored.
    if ((list != 0 && list != 1) || list == m_selectedList)
        return;
    rebuild([this, list] { m_selectedList = list; });
}

// --- device-state watcher: cached properties only ---

void WifiWidgetState::watchDeviceState()
{
    if (m_wirelessDevice.isEmpty())
        return;
    const quint32 state = m_nm.deviceState(m_wifiDevice);
    // A tick that sees a new state only records it, and acts at once just for a need for
    // authentication. Pairing waits for a later tick that finds the device still activated.
    if (state != m_lastDeviceState) {
        m_lastDeviceState = state;
        if (state != deviceNeedAuth)
            return;
        const QString accessPoint = m_nm.activeAccessPoint(m_wirelessDevice);
        // With no access point there is nothing to ask a passphrase for, so the attempt's spinner
        // is cleared instead.
        if (accessPoint.isEmpty()) {
            if (m_connectingSsid)
                rebuild([this] { m_connectingSsid.reset(); });
            return;
        }
        m_flow.needAuthSeen(accessPoint);
        return;
    }
    if (state != deviceActivated)
        return;
    // The comparison with m_pairedConnection stops a connection that is already shown from having
    // its settings fetched on every tick.
    const QString active = m_nm.deviceActiveConnection(m_wifiDevice);
    if (!active.isEmpty() && m_nm.activeConnectionState(active) == connectionActivated && active != m_pairedConnection)
        setPairedNetwork(active);
}

// --- refresher ---

void WifiWidgetState::refresh()
{
    if (m_wirelessDevice.isEmpty())
        return;
    loadSavedNetworks();

    // The disconnect counts as done only when the device has no active connection left, whatever
    // the Disconnect call answered. The panel then gives way to the lists.
    if (m_isDisconnecting && m_nm.deviceActiveConnection(m_wifiDevice).isEmpty()) {
        rebuild([this] {
            m_isDisconnecting = false;
            m_pairedNetwork.reset();
            m_pairedConnection.clear();
        });
    }
    // The available list is not visible while a network is paired, so no scans are asked for. This
    // comes after the block above so that a finished disconnect scans in the same tick.
    if (!m_pairedNetwork)
        scan();
}

void WifiWidgetState::scan()
{
    // At most one request per completed scan.
    const qint64 lastScan = m_nm.lastScan(m_wirelessDevice);
    // With 5000 seen last, another 5000 is skipped and 9000 asks again. A value of -1 asks on
    // every refresh.
    const bool due = !m_lastScanSeen || lastScan == -1 || lastScan > *m_lastScanSeen;
    if (!due)
        return;
    m_lastScanSeen = lastScan;
    m_nm.requestScan(m_wirelessDevice, this, [this](const NmCallResult &result) {
        if (!result.ok())
            return;
        QList<NmAccessPoint> accessPoints = m_nm.accessPoints(m_wirelessDevice);
        // Strongest first. The stable sort keeps equally strong access points in the order they
        // came, so they do not swap places without reason.
        std::stable_sort(accessPoints.begin(), accessPoints.end(),
                         [](const NmAccessPoint &left, const NmAccessPoint &right) {
                             return left.strength > right.strength;
                         });
        // rows and paths are filled side by side: the same index means the same access point,
        // which tapAvailable() relies on. An entry skipped in one must be skipped in the other.
        QList<AvailableRow> rows;
        QStringList paths;
        QSet<QString> hidden;
        rows.reserve(accessPoints.size());
        paths.reserve(accessPoints.size());
        for (const NmAccessPoint &ap : accessPoints) {
            const std::optional<QString> ssid = NetworkManagerSettingWireless::decodeSsid(ap.ssid);
            if (!ssid) {
                // Its name could not be shown nor saved; the others still are.
                logOnce(ap.path, QStringLiteral("access point left out: its SSID is not UTF-8"));
                continue;
            }
            // Protection announced through either the WPA or the RSN flags is enough to count as
            // secured.
            const bool secured = ((ap.wpaFlags | ap.rsnFlags) & securityFlagsMask) != 0;
            // Hidden networks are remembered by path because their label is only a placeholder,
            // and a network may really be named "hidden".
            if (ssid->isEmpty())
                hidden.insert(ap.path);
            rows.append({ ssid->isEmpty() ? QStringLiteral("hidden") : *ssid, { ap.strength, secured } });
            paths.append(ap.path);
        }
        // All three are replaced in one rebuild, so a tap never meets rows from one scan and paths
        // from another.
        rebuild([&] {
            m_scannedAccessPoints = paths;
            m_availableNetworks = rows;
            m_hiddenAccessPoints = hidden;
        });
    });
}

void WifiWidgetState::loadSavedNetworks()
{
    // Read from libnm's cache, which follows NetworkManager's changes. A
    // profile that cannot be read (other tools write what the record does
    // not take) is left out; the others are listed.
    QStringList ssids;
    // Maps each SSID to its profile paths. Two profiles for "home" give two entries in ssids but
    // one key here with both paths.
    QHash<QString, QStringList> index;
    QSet<QString> stillDeleting;
    const QString wireless = QStringLiteral("802-11-wireless");
    for (const NmSavedConnection &saved : m_nm.savedConnections()) {
        // libnm may still list a profile whose Delete is under way. Skipping it keeps a forgotten
        // network from reappearing in the saved list.
        if (m_deletedProfiles.contains(saved.path)) {
            stillDeleting.insert(saved.path);
            continue;
        }
        if (!saved.settings) {
            logOnce(saved.path, QStringLiteral("saved profile left out: no settings"));
            continue;
        }
        const NmSettingsSection *connection = section(*saved.settings, QStringLiteral("connection"));
        if (!connection)
            continue;
        const QVariant *type = connection->value(QStringLiteral("type"));
        // Profiles of other kinds, such as wired ones, are passed over without a log line, as they
        // are no error here.
        if (!type || type->typeId() != QMetaType::QString || type->toString() != wireless)
            continue;
        QString error; // names a section or key, never a value
        const std::optional<NetworkManagerSetting> setting = NetworkManagerSetting::de(*saved.settings, &error);
        if (!setting) {
            logOnce(saved.path, QStringLiteral("saved profile left out: ") + error);
            continue;
        }
        ssids.append(setting->wireless.ssid);
        index[setting->wireless.ssid].append(saved.path);
    }
    // A deleted profile libnm no longer lists is gone for good.
    m_deletedProfiles = stillDeleting;
    // Under the available list the new saved list waits for the next rebuild.
    m_savedNetworks = ssids;
    m_savedConnections = index;
    // Only the visible saved list is redrawn at once. Otherwise m_savedNetworks is ahead of
    // m_shownSavedNetworks for a while.
    if (m_selectedList == 1)
        rebuild();
}

// --- connecting ---

void WifiWidgetState::tapAvailable(int index, const QString &pressedLabel)
{
    // One attempt at a time: while m_connectingSsid is set, further taps are ignored.
    if (m_connectingSsid || index < 0 || index >= m_availableNetworks.size())
        return;
    // A copy, because label refers into it and must outlive any change to m_availableNetworks
    // during the calls below.
    const AvailableRow row = m_availableNetworks.at(index);
    const QString &label = row.a();
    // The list may have been reordered between press and release; if the row now carries another
    // label, the tap is dropped. An empty pressedLabel skips this check.
    if (!pressedLabel.isEmpty() && pressedLabel != label)
        return;
    // The spinner is set before the flow starts, so an attempt that ends straight away finds it
    // set and attemptEnded() can clear it.
    rebuild([&] { m_connectingSsid = label; });

    const QString accessPoint = m_scannedAccessPoints.value(index);
    const bool secured = row.b().b();
    // Hidden comes first, since the placeholder label must not be looked up among the saved SSIDs.
    // A saved profile comes before the passphrase question, so a known network is not asked about
    // again.
    if (m_hiddenAccessPoints.contains(accessPoint))
        m_flow.askHiddenNetwork(accessPoint, secured);
    else if (m_savedConnections.contains(label))
        connect(label, accessPoint, true);
    else if (secured)
        m_flow.askPassphrase(label, accessPoint);
    else
        connect(label, accessPoint);
}

// Also reached when no spinner is showing, in which case there is nothing to redraw.
void WifiWidgetState::attemptEnded()
{
    if (m_connectingSsid)
        rebuild([this] { m_connectingSsid.reset(); });
}

// Without a saved profile a new one is added and activated, with no password for an open network.
// With exists set, the password is not used.
void WifiWidgetState::connect(const QString &ssid, const QString &accessPoint, bool exists,
                              const std::optional<QString> &password)
{
    if (!exists) {
        m_flow.addAndActivate(ssid, accessPoint, password);
        return;
    }
    // The last profile saved for the SSID.
    const QStringList profiles = m_savedConnections.value(ssid);
    m_flow.activateSaved(profiles.isEmpty() ? QString() : profiles.last(), ssid, accessPoint);
}

// The refresher meets the same unreadable profiles on every tick, so each path is reported once.
// Later problems with the same path stay silent too.
void WifiWidgetState::logOnce(const QString &path, const QString &what)
{
    if (m_reported.contains(path))
        return;
    m_reported.insert(path);
    qWarning().noquote() << "Wi-Fi:" << what << '(' + path + ')';
}

void WifiWidgetState::showMessage(const QString &text)
{
    m_message = text;
    // start() restarts a running timer, so a message that replaces another gets its full time.
    m_messageTimer.start();
    Q_EMIT messageChanged();
}

// --- the connected panel ---

void WifiWidgetState::setPairedNetwork(const QString &activeConnection)
{
    const QString profile = m_nm.activeConnectionProfile(activeConnection);
    // Not in libnm's cache yet: the watcher asks again on its next tick.
    if (profile.isEmpty() || m_pairingInFlight.contains(activeConnection))
        return;
    // getSettings() answers later, and the watcher may tick in between. The entry keeps it from
    // asking twice for the same connection.
    m_pairingInFlight.insert(activeConnection);
    m_nm.getSettings(profile, this,
                     [this, activeConnection, profile](const std::optional<NmSettingsDict> &settings,
                                              const std::optional<NmCallError> &) {
                         // Removed before any early return; otherwise a failed read would block
                         // this connection from being paired by a later tick.
                         m_pairingInFlight.remove(activeConnection);
                         if (!settings)
                             return;
                         const std::optional<QString> address = m_nm.activeConnectionIpv4Address(activeConnection);
                         const std::optional<NetworkManagerSetting> setting = NetworkManagerSetting::de(*settings);
                         if (!setting)
                             return;
                         const std::optional<NmAccessPoint> ap = m_nm.accessPoint(m_nm.activeAccessPoint(m_wirelessDevice));
                         // Without a known access point the panel shows a strength of 0 rather
                         // than waiting for one.
                         const int strength = ap ? ap->strength : 0;
                         // A profile with no security section shows the crossed shield and "None";
                         // one with a section shows its key management, or empty text if that is
                         // not set.
                         Pair<QString, QString> security { noShieldGlyph, QStringLiteral("None") };
                         if (setting->security)
                             security = { shieldGlyph, setting->security->keyMgmt.value_or(QString()) };

                         // The page's attempt has ended: connected.
                         m_flow.connected(profile);
                         // Recorded before the SSID test below, so a new connection to the same
                         // network is followed by the watcher and by disconnect() even though the
                         // panel is left as it is.
                         m_pairedConnection = activeConnection;
                         const QString &ssid = setting->wireless.ssid;
                         if (m_pairedNetwork && m_pairedNetwork->a() == ssid)
                             return;
                         rebuild([&] {
                             m_connectingSsid.reset();
                             m_pairedNetwork = PairedNetwork {
                                 ssid,
                                 { { QStringLiteral("Signals"), { signalGlyph, QString::number(strength) } },
                                   { QStringLiteral("Security"), security },
                                   { QStringLiteral("Ip"), { globeGlyph, address.value_or(noAddressText) } } }
                             };
                         });
                     });
}

// --- forgetting and disconnecting ---

void WifiWidgetState::forgetNetwork(const QString &ssid)
{
    // Only marks the network and asks; nothing is deleted until confirmForget() is called.
    rebuild([&] { m_forgettingSsid = ssid; });
    Q_EMIT forgetConfirmationRequested(ssid, OutsideText::shown(ssid));
}

void WifiWidgetState::confirmForget(const QString &ssid)
{
    // Every profile of the SSID, or the next refresh would bring one back. A
    // refused Delete is reported; the next refresh shows that profile again.
    const QStringList profiles = m_savedConnections.take(ssid);
    for (const QString &profile : profiles) {
        // Marked before the call, so a refresh that runs while Delete is pending already leaves
        // the profile out.
        m_deletedProfiles.insert(profile);
        m_nm.deleteConnection(profile, this, [this, ssid, profile](const NmCallResult &result) {
            if (result.ok())
                return;
            // Unmarking it lets loadSavedNetworks() list the profile again.
            m_deletedProfiles.remove(profile);
            qWarning().noquote() << "Wi-Fi: Delete for" << ssid << "refused:" << result.error->name
                                 << result.error->message;
            showMessage(QStringLiteral("Could not forget ") + OutsideText::shown(ssid));
        });
    }
    // The list is updated without waiting for the Delete answers. removeAll() is needed because an
    // SSID with several profiles appears several times.
    rebuild([&] {
        if (m_pairedNetwork)
            m_pairedConnection.clear();
        m_forgettingSsid.reset();
        m_pairedNetwork.reset();
        m_savedNetworks.removeAll(ssid);
    });
}

void WifiWidgetState::forgetDialogClosed()
{
    // After a confirmed forget the mark is already cleared, so the dialog's closing changes
    // nothing more.
    if (!m_forgettingSsid)
        return;
    rebuild([this] { m_forgettingSsid.reset(); });
}

void WifiWidgetState::disconnect()
{
    if (m_pairedConnection.isEmpty())
        return;
    // The flag stays set until refresh() finds the device without an active connection. That also
    // covers a connection that is no longer activated, for which no Disconnect is sent.
    rebuild([this] { m_isDisconnecting = true; });
    // A refused Disconnect leaves the spinner until the device is free.
    if (m_nm.activeConnectionState(m_pairedConnection) == connectionActivated)
        m_nm.disconnectDevice(m_wifiDevice, this, [](const NmCallResult &) { });
}

namespace {
// What the view binds to, as it stands; compared before and after a rebuild.
struct Bound
{
    // The fields are values, not references, so the earlier snapshot keeps its contents while the
    // members change.
    WifiWidgetState::View view;
    int selectedList;
    bool hasAvailable;
    QStringList savedNetworks;
    bool connecting;
    bool forgetting;
    bool disconnecting;
    bool disconnectEnabled;
    std::optional<WifiWidgetState::PairedNetwork> pairedNetwork;
};
} // namespace

void WifiWidgetState::rebuild(const std::function<void()> &changes)
{
    const auto bound = [this] {
        return Bound { m_view, m_selectedList, hasAvailable(), m_shownSavedNetworks, connecting(),
                       forgetting(), disconnecting(), disconnectEnabled(), m_pairedNetwork };
    };
    // Must be taken before changes() runs, or the comparison below would find no difference. A
    // change made outside rebuild() is already in this snapshot and gets no signal from it.
    const Bound before = bound();
    if (changes)
        changes();
    // A missing device outranks a paired network, and the lists appear only when neither applies.
    if (m_wirelessDevice.isEmpty())
        m_view = Unavailable;
    else if (m_pairedNetwork)
        m_view = Paired;
    else
        m_view = Lists;
    // The shown list moves only here, so it stays still between rebuilds even when a refresh has
    // loaded a newer one.
    m_shownSavedNetworks = m_savedNetworks;
    m_model.show(m_availableNetworks, m_connectingSsid);
    ++m_rebuildCount;

    // Signals go out only after every member, the view and the model are up to date, so a handler
    // that reads other properties sees one consistent state.
    const Bound after = bound();
    if (after.view != before.view)
        Q_EMIT viewChanged();
    if (after.selectedList != before.selectedList)
        Q_EMIT selectedListChanged();
    if (after.hasAvailable != before.hasAvailable)
        Q_EMIT hasAvailableChanged();
    if (after.savedNetworks != before.savedNetworks)
        Q_EMIT shownSavedNetworksChanged();
    if (after.connecting != before.connecting)
        Q_EMIT connectingChanged();
    if (after.forgetting != before.forgetting)
        Q_EMIT forgettingChanged();
    if (after.disconnecting != before.disconnecting)
        Q_EMIT disconnectingChanged();
    if (after.disconnectEnabled != before.disconnectEnabled)
        Q_EMIT disconnectEnabledChanged();
    if (after.pairedNetwork != before.pairedNetwork)
        Q_EMIT pairedNetworkChanged();
    // Sent on every rebuild, even when none of the bound values changed.
    Q_EMIT rebuilt();
}
