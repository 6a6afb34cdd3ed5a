#include "WifiWidgetState.h"

#include "core/OutsideText.h"
#include "services/networkmanager/NetworkManagerClient.h"
#include "services/networkmanager/NetworkManagerSetting.h"
#include "services/networkmanager/WifiPassphrase.h"
#include "services/networkmanager/WifiSecretAgent.h"
#include "ui/theme/Icons.h"

#include <QDebug>
#include <QVariantMap>
#include <algorithm>
#include <utility>

namespace {

// NMDeviceStateReason values after which a new passphrase may help: no
// secrets (7) and the supplicant's failures (8 to 11).
bool failedForThePassphrase(quint32 reason)
{
    return reason >= 7 && reason <= 11;
}

QString couldNotConnect(const QString &ssid)
{
    return QStringLiteral("Could not connect to ") + OutsideText::shown(ssid);
}

} // namespace

const QString WifiWidgetState::wifiGlyph = Glyph::wifi;
const QString WifiWidgetState::signalGlyph = Glyph::signalWifi;
const QString WifiWidgetState::lockGlyph = Glyph::signalWifiLock;
const QString WifiWidgetState::binGlyph = Glyph::bin;
const QString WifiWidgetState::shieldGlyph = Glyph::shield;
const QString WifiWidgetState::noShieldGlyph = Glyph::noShield;
const QString WifiWidgetState::globeGlyph = Glyph::globe;
const QString WifiWidgetState::noAddressText = QStringLiteral("Not assigned");

WifiWidgetState::WifiWidgetState(QObject *parent) : QObject(parent), m_nm(nmClient())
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
    QObject::connect(&m_nm, &NetworkManagerClient::deviceStateChanged, this,
                     [this](const QString &device, quint32 newState, quint32, quint32 reason) {
                         deviceStateChanged(device, newState, reason);
                     });
    WifiSecretAgent &agent = WifiSecretAgent::instance();
    agent.setTaker(this, [this](const WifiPassphraseRequest &request) { return takeAgentRequest(request); });
    QObject::connect(&agent, &WifiSecretAgent::cancelled, this, &WifiWidgetState::agentRequestCancelled);
}

WifiWidgetState::~WifiWidgetState()
{
    WifiSecretAgent::instance().clearTaker(this);
}

void WifiWidgetState::open()
{
    if (m_opened)
        return;
    m_opened = true;
    if (!m_nm.isReady()) {
        // Start-up went on without the client: the page reads NetworkManager
        // once the client has connected.
        rebuild();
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
    if (m_wirelessDevice.isEmpty())
        return;

    const QString active = m_nm.deviceActiveConnection(m_wifiDevice);
    if (!active.isEmpty() && m_nm.deviceState(m_wifiDevice) == deviceActivated
        && m_nm.activeConnectionState(active) == connectionActivated)
        setPairedNetwork(active);

    m_watcher.start();
    m_refresher.start();
}

QVariant WifiWidgetState::pairedNetworkForView() const
{
    if (!m_pairedNetwork)
        return {};
    return QVariantMap { { QStringLiteral("ssid"), m_pairedNetwork->a() },
                         { QStringLiteral("shownSsid"), OutsideText::shown(m_pairedNetwork->a()) },
                         { QStringLiteral("rows"), statusRowsForView(m_pairedNetwork->b()) } };
}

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
    if (state != m_lastDeviceState) {
        m_lastDeviceState = state;
        if (state != deviceNeedAuth)
            return;
        const QString accessPoint = m_nm.activeAccessPoint(m_wirelessDevice);
        if (accessPoint.isEmpty()) {
            if (m_connectingSsid)
                rebuild([this] { m_connectingSsid.reset(); });
            return;
        }
        // The last way to ask again, for a NetworkManager that holds need-auth
        // without an agent: with the agent registered, NetworkManager asks it.
        if (WifiSecretAgent::instance().isRegistered() || (m_attempt && m_attempt->passphraseAsked))
            return;
        const std::optional<NmAccessPoint> ap = m_nm.accessPoint(accessPoint);
        const std::optional<QString> ssid = ap ? NetworkManagerSettingWireless::decodeSsid(ap->ssid) : std::nullopt;
        const QString profile = m_nm.activeConnectionProfile(m_nm.deviceActiveConnection(m_wifiDevice));
        // A name that is not UTF-8 could not be saved under its own bytes.
        if (!ssid || profile.isEmpty())
            return;
        if (m_attempt)
            m_attempt->passphraseAsked = true;
        PasswordRequest request { PasswordRequest::UpdateProfile, *ssid, accessPoint, profile };
        request.sae = profileUsesSae(profile);
        requestPassword(request);
        return;
    }
    if (state != deviceActivated)
        return;
    const QString active = m_nm.deviceActiveConnection(m_wifiDevice);
    if (!active.isEmpty() && m_nm.activeConnectionState(active) == connectionActivated && active != m_pairedConnection)
        setPairedNetwork(active);
}

// An activation that fails for its passphrase without NetworkManager having
// asked the agent (none could register) gets the re-entry sheet here; any
// other end of the page's attempt makes the list usable again.
void WifiWidgetState::deviceStateChanged(const QString &device, quint32 newState, quint32 reason)
{
    if (device != m_wifiDevice || newState != deviceFailed || !m_attempt)
        return;
    const Attempt attempt = *std::exchange(m_attempt, std::nullopt);
    const bool reEntryOpen = std::any_of(m_passwordRequests.cbegin(), m_passwordRequests.cend(),
                                         [](const PasswordRequest &open) { return open.kind == PasswordRequest::UpdateProfile; });
    if (reEntryOpen)
        return; // its Connect starts again, its Close ends the attempt
    if (!attempt.passphraseAsked && failedForThePassphrase(reason) && profileHasSecurity(attempt.profile)) {
        PasswordRequest request { PasswordRequest::UpdateProfile, attempt.ssid, attempt.accessPoint, attempt.profile };
        request.sae = profileUsesSae(attempt.profile);
        requestPassword(request);
        return;
    }
    if (m_connectingSsid)
        rebuild([this] { m_connectingSsid.reset(); });
}

// --- refresher ---

void WifiWidgetState::refresh()
{
    if (m_wirelessDevice.isEmpty())
        return;
    loadSavedNetworks();

    if (m_isDisconnecting && m_nm.deviceActiveConnection(m_wifiDevice).isEmpty()) {
        rebuild([this] {
            m_isDisconnecting = false;
            m_pairedNetwork.reset();
            m_pairedConnection.clear();
        });
    }
    if (!m_pairedNetwork)
        scan();
}

void WifiWidgetState::scan()
{
    // At most one request per completed scan.
    const qint64 lastScan = m_nm.lastScan(m_wirelessDevice);
    const bool due = !m_lastScanSeen || lastScan == -1 || lastScan > *m_lastScanSeen;
    if (!due)
        return;
    m_lastScanSeen = lastScan;
    m_nm.requestScan(m_wirelessDevice, this, [this](const NmCallResult &result) {
        if (!result.ok())
            return;
        QList<NmAccessPoint> accessPoints = m_nm.accessPoints(m_wirelessDevice);
        std::stable_sort(accessPoints.begin(), accessPoints.end(),
                         [](const NmAccessPoint &left, const NmAccessPoint &right) {
                             return left.strength > right.strength;
                         });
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
            const bool secured = ((ap.wpaFlags | ap.rsnFlags) & securityFlagsMask) != 0;
            if (ssid->isEmpty())
                hidden.insert(ap.path);
            rows.append({ ssid->isEmpty() ? QStringLiteral("hidden") : *ssid, { ap.strength, secured } });
            paths.append(ap.path);
        }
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
    QHash<QString, QStringList> index;
    QSet<QString> stillDeleting;
    const QString wireless = QStringLiteral("802-11-wireless");
    for (const NmSavedConnection &saved : m_nm.savedConnections()) {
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
    if (m_selectedList == 1)
        rebuild();
}

// --- connecting ---

void WifiWidgetState::tapAvailable(int index, const QString &pressedLabel)
{
    if (m_connectingSsid || index < 0 || index >= m_availableNetworks.size())
        return;
    const AvailableRow row = m_availableNetworks.at(index);
    const QString &label = row.a();
    if (!pressedLabel.isEmpty() && pressedLabel != label)
        return;
    rebuild([&] { m_connectingSsid = label; });

    const QString accessPoint = m_scannedAccessPoints.value(index);
    const bool secured = row.b().b();
    if (m_hiddenAccessPoints.contains(accessPoint)) {
        PasswordRequest request { PasswordRequest::HiddenNetwork, label, accessPoint };
        request.secured = secured;
        request.sae = accessPointOffersOnlySae(accessPoint);
        const int id = requestPassword(request);
        Q_EMIT hiddenNetworkRequested(id, secured);
    } else if (m_savedConnections.contains(label)) {
        connect(label, accessPoint, true);
    } else if (secured) {
        PasswordRequest request { PasswordRequest::NewProfile, label, accessPoint };
        request.sae = accessPointOffersOnlySae(accessPoint);
        requestPassword(request);
    } else {
        connect(label, accessPoint);
    }
}

int WifiWidgetState::requestPassword(const PasswordRequest &request)
{
    const int id = ++m_lastPasswordRequest;
    m_passwordRequests.insert(id, request);
    if (request.kind != PasswordRequest::HiddenNetwork)
        Q_EMIT passwordRequested(id, request.ssid, request.reEnter());
    return id;
}

bool WifiWidgetState::takeAgentRequest(const WifiPassphraseRequest &agentRequest)
{
    if (m_wirelessDevice.isEmpty())
        return false;
    // Shown only: a name that is not UTF-8 is shown as well as it can be.
    const QString ssid = NetworkManagerSettingWireless::decodeSsid(agentRequest.ssid)
                             .value_or(QString::fromUtf8(agentRequest.ssid));
    if (m_attempt && m_attempt->profile == agentRequest.profile)
        m_attempt->passphraseAsked = true;
    PasswordRequest request { PasswordRequest::AgentSecret, ssid, {}, agentRequest.profile, agentRequest.id };
    request.sae = profileUsesSae(agentRequest.profile);
    requestPassword(request);
    return true;
}

void WifiWidgetState::agentRequestCancelled(quint64 agentRequest)
{
    for (auto it = m_passwordRequests.begin(); it != m_passwordRequests.end(); ++it) {
        if (it->kind != PasswordRequest::AgentSecret || it->agentRequest != agentRequest)
            continue;
        const int id = it.key();
        const QString profile = it->profile;
        m_passwordRequests.erase(it);
        Q_EMIT passwordRequestWithdrawn(id);
        // NetworkManager ended the activation some other way: it is over.
        if (m_attempt && m_attempt->profile == profile) {
            m_attempt.reset();
            if (m_connectingSsid)
                rebuild([this] { m_connectingSsid.reset(); });
        }
        return;
    }
}

bool WifiWidgetState::passphraseAcceptable(const PasswordRequest &request, const QString &passphrase) const
{
    // WPA3 (SAE) has no length rule; WPA2's is checked before anything is sent.
    if (request.sae ? !passphrase.isEmpty() : WifiPassphrase::isValid(passphrase))
        return true;
    // The passphrase itself never goes to the log.
    qWarning().noquote() << "Wi-Fi: passphrase for" << request.ssid << "ignored:" << WifiPassphrase::requirement();
    return false;
}

void WifiWidgetState::submitPassword(int request, const QString &text)
{
    const auto found = m_passwordRequests.constFind(request);
    if (found == m_passwordRequests.constEnd() || found->kind == PasswordRequest::HiddenNetwork)
        return;
    if (!passphraseAcceptable(*found, text))
        return; // the sheet stays open
    const PasswordRequest asked = *found;
    m_passwordRequests.erase(found);
    switch (asked.kind) {
    case PasswordRequest::NewProfile:
        connect(asked.ssid, asked.accessPoint, false, text);
        break;
    case PasswordRequest::AgentSecret:
        // NetworkManager stores it in the same profile and goes on.
        WifiSecretAgent::instance().answer(asked.agentRequest, text);
        break;
    case PasswordRequest::UpdateProfile:
        updateAndActivate(asked, text);
        break;
    case PasswordRequest::HiddenNetwork:
        break;
    }
}

void WifiWidgetState::submitHiddenNetwork(int request, const QString &name, const QString &passphrase)
{
    const auto found = m_passwordRequests.constFind(request);
    if (found == m_passwordRequests.constEnd() || found->kind != PasswordRequest::HiddenNetwork)
        return;
    const int bytes = int(name.toUtf8().size());
    if (name.isEmpty() || bytes > maxSsidBytes) {
        qWarning().noquote() << "Wi-Fi: hidden network's name ignored: 1 to" << maxSsidBytes << "bytes expected, got"
                             << bytes;
        return;
    }
    if (found->secured && !passphraseAcceptable(*found, passphrase))
        return;
    const PasswordRequest asked = *found;
    m_passwordRequests.erase(found);
    NetworkManagerSetting setting = asked.secured
        ? NetworkManagerSetting(name, passphrase,
                                asked.sae ? NetworkManagerSetting::KeyManagement::Sae
                                          : NetworkManagerSetting::KeyManagement::WpaPsk)
        : NetworkManagerSetting::unprotected(name);
    // NetworkManager probes for a network that does not broadcast its name.
    setting.wireless.hidden = true;
    addAndActivate(setting, name, asked.accessPoint);
}

void WifiWidgetState::passwordSheetClosed(int request)
{
    const auto found = m_passwordRequests.constFind(request);
    if (found == m_passwordRequests.constEnd())
        return;
    const PasswordRequest closed = *found;
    m_passwordRequests.erase(found);
    if (closed.kind == PasswordRequest::AgentSecret) {
        // NetworkManager fails the activation at once; its end re-enables the list.
        WifiSecretAgent::instance().decline(closed.agentRequest);
        return;
    }
    if (closed.kind == PasswordRequest::UpdateProfile)
        m_attempt.reset();
    if (m_connectingSsid)
        rebuild([this] { m_connectingSsid.reset(); });
}

void WifiWidgetState::connect(const QString &ssid, const QString &accessPoint, bool exists,
                              const std::optional<QString> &password)
{
    if (exists) {
        // The last profile saved for the SSID.
        const QStringList profiles = m_savedConnections.value(ssid);
        activate(profiles.isEmpty() ? QString() : profiles.last(), ssid, accessPoint);
        return;
    }
    const auto keyManagement = accessPointOffersOnlySae(accessPoint) ? NetworkManagerSetting::KeyManagement::Sae
                                                                     : NetworkManagerSetting::KeyManagement::WpaPsk;
    addAndActivate(password ? NetworkManagerSetting(ssid, *password, keyManagement)
                            : NetworkManagerSetting::unprotected(ssid),
                   ssid, accessPoint);
}

void WifiWidgetState::addAndActivate(const NetworkManagerSetting &setting, const QString &ssid,
                                     const QString &accessPoint)
{
    m_nm.addConnection(setting.ser(), this, [this, ssid, accessPoint](const NmCallResult &result) {
        if (!result.ok())
            connectFailed(ssid, "AddConnection", *result.error);
        else
            activate(result.path, ssid, accessPoint);
    });
}

void WifiWidgetState::activate(const QString &profile, const QString &ssid, const QString &accessPoint)
{
    m_attempt = Attempt { ssid, accessPoint, profile };
    m_nm.activateConnection(profile, m_wifiDevice, accessPoint, this, [this, ssid](const NmCallResult &result) {
        // Only the start is answered here; the outcome comes through the
        // device state.
        if (!result.ok())
            connectFailed(ssid, "ActivateConnection", *result.error);
    });
}

void WifiWidgetState::updateAndActivate(const PasswordRequest &request, const QString &passphrase)
{
    // The profile keeps its path and everything the record holds; only its
    // passphrase changes, so no second profile is left behind.
    std::optional<NetworkManagerSetting> setting = savedSetting(request.profile);
    if (!setting || !setting->security) {
        connectFailed(request.ssid, "Update",
                      { QStringLiteral("org.freedesktop.NetworkManager.Settings.InvalidConnection"),
                        QStringLiteral("the profile is gone or cannot be read") });
        return;
    }
    setting->security->psk = passphrase;
    m_nm.updateConnection(request.profile, setting->ser(), this, [this, request](const NmCallResult &result) {
        if (!result.ok())
            connectFailed(request.ssid, "Update", *result.error);
        else
            activate(request.profile, request.ssid, request.accessPoint);
    });
}

void WifiWidgetState::connectFailed(const QString &ssid, const char *call, const NmCallError &error)
{
    // The bus's words are for the log; the user is told in plain words.
    qWarning().noquote() << "Wi-Fi:" << call << "for" << ssid << "refused:" << error.name << error.message;
    m_attempt.reset();
    showMessage(couldNotConnect(ssid));
    if (m_connectingSsid)
        rebuild([this] { m_connectingSsid.reset(); });
}

std::optional<NetworkManagerSetting> WifiWidgetState::savedSetting(const QString &profile) const
{
    for (const NmSavedConnection &saved : m_nm.savedConnections()) {
        if (saved.path == profile)
            return saved.settings ? NetworkManagerSetting::de(*saved.settings) : std::nullopt;
    }
    return std::nullopt;
}

bool WifiWidgetState::profileHasSecurity(const QString &profile) const
{
    const std::optional<NetworkManagerSetting> setting = savedSetting(profile);
    return setting && setting->security;
}

bool WifiWidgetState::profileUsesSae(const QString &profile) const
{
    const std::optional<NetworkManagerSetting> setting = savedSetting(profile);
    return setting && setting->security && setting->security->keyMgmt == QStringLiteral("sae");
}

bool WifiWidgetState::accessPointOffersOnlySae(const QString &accessPoint) const
{
    // Mixed WPA2/WPA3 access points take the WPA2 passphrase, which every
    // client speaks.
    const std::optional<NmAccessPoint> ap = m_nm.accessPoint(accessPoint);
    if (!ap)
        return false;
    return (ap->rsnFlags & keyMgmtSae) && !((ap->rsnFlags | ap->wpaFlags) & keyMgmtPsk);
}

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
    m_pairingInFlight.insert(activeConnection);
    m_nm.getSettings(profile, this,
                     [this, activeConnection, profile](const std::optional<NmSettingsDict> &settings,
                                              const std::optional<NmCallError> &) {
                         m_pairingInFlight.remove(activeConnection);
                         if (!settings)
                             return;
                         const std::optional<QString> address = m_nm.activeConnectionIpv4Address(activeConnection);
                         const std::optional<NetworkManagerSetting> setting = NetworkManagerSetting::de(*settings);
                         if (!setting)
                             return;
                         const std::optional<NmAccessPoint> ap = m_nm.accessPoint(m_nm.activeAccessPoint(m_wirelessDevice));
                         const int strength = ap ? ap->strength : 0;
                         Pair<QString, QString> security { noShieldGlyph, QStringLiteral("None") };
                         if (setting->security)
                             security = { shieldGlyph, setting->security->keyMgmt.value_or(QString()) };

                         // The page's attempt has ended: connected.
                         if (m_attempt && m_attempt->profile == profile)
                             m_attempt.reset();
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
    rebuild([&] { m_forgettingSsid = ssid; });
    Q_EMIT forgetConfirmationRequested(ssid, OutsideText::shown(ssid));
}

void WifiWidgetState::confirmForget(const QString &ssid)
{
    // Every profile of the SSID, or the next refresh would bring one back. A
    // refused Delete is reported; the next refresh shows that profile again.
    const QStringList profiles = m_savedConnections.take(ssid);
    for (const QString &profile : profiles) {
        m_deletedProfiles.insert(profile);
        m_nm.deleteConnection(profile, this, [this, ssid, profile](const NmCallResult &result) {
            if (result.ok())
                return;
            m_deletedProfiles.remove(profile);
            qWarning().noquote() << "Wi-Fi: Delete for" << ssid << "refused:" << result.error->name
                                 << result.error->message;
            showMessage(QStringLiteral("Could not forget ") + OutsideText::shown(ssid));
        });
    }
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
    if (!m_forgettingSsid)
        return;
    rebuild([this] { m_forgettingSsid.reset(); });
}

void WifiWidgetState::disconnect()
{
    if (m_pairedConnection.isEmpty())
        return;
    rebuild([this] { m_isDisconnecting = true; });
    // A refused Disconnect leaves the spinner until the device is free.
    if (m_nm.activeConnectionState(m_pairedConnection) == connectionActivated)
        m_nm.disconnectDevice(m_wifiDevice, this, [](const NmCallResult &) { });
}

namespace {
// What the view binds to, as it stands; compared before and after a rebuild.
struct Bound
{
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
    const Bound before = bound();
    if (changes)
        changes();
    if (m_wirelessDevice.isEmpty())
        m_view = Unavailable;
    else if (m_pairedNetwork)
        m_view = Paired;
    else
        m_view = Lists;
    m_shownSavedNetworks = m_savedNetworks;
    m_model.show(m_availableNetworks, m_connectingSsid);
    ++m_rebuildCount;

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
    Q_EMIT rebuilt();
}
