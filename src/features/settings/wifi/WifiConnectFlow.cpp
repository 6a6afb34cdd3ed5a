#include "WifiConnectFlow.h"

#include "core/OutsideText.h"
#include "services/networkmanager/NetworkManagerClient.h"
#include "services/networkmanager/NetworkManagerSetting.h"
#include "services/networkmanager/WifiPassphrase.h"
#include "services/networkmanager/WifiSecretAgent.h"

#include <QDebug>
#include <algorithm>
#include <utility>

namespace {

const QString wpaPsk = QStringLiteral("wpa-psk");

} // namespace

WifiConnectFlow::WifiConnectFlow(NetworkManagerClient &nm, QObject *parent) : QObject(parent), m_nm(nm)
{
    QObject::connect(&m_nm, &NetworkManagerClient::deviceStateChanged, this,
                     [this](const QString &device, quint32 newState, quint32, quint32 reason) {
                         deviceStateChanged(device, newState, reason);
                     });
    WifiSecretAgent &agent = WifiSecretAgent::instance();
    agent.setTaker(this, [this](const WifiPassphraseRequest &request) { return takeAgentRequest(request); });
    QObject::connect(&agent, &WifiSecretAgent::cancelled, this, &WifiConnectFlow::agentRequestCancelled);
}

WifiConnectFlow::~WifiConnectFlow()
{
    WifiSecretAgent::instance().clearTaker(this);
}

// --- starting an attempt ---

void WifiConnectFlow::activateSaved(const QString &profile, const QString &ssid, const QString &accessPoint)
{
    m_attempt = Attempt { ssid, accessPoint, profile };
    m_nm.activateConnection(profile, m_device, accessPoint, this, [this, ssid](const NmCallResult &result) {
        // Only the start is answered here; the outcome comes through the
        // device state.
        if (!result.ok())
            callRefused(ssid, "ActivateConnection", *result.error);
    });
}

void WifiConnectFlow::addAndActivate(const QString &ssid, const QString &accessPoint,
                                     const std::optional<QString> &passphrase)
{
    const auto keyManagement = accessPointKeyManagement(accessPoint) == WifiPassphrase::saeKeyManagement
        ? NetworkManagerSetting::KeyManagement::Sae
        : NetworkManagerSetting::KeyManagement::WpaPsk;
    addProfile(passphrase ? NetworkManagerSetting(ssid, *passphrase, keyManagement)
                          : NetworkManagerSetting::unprotected(ssid),
               ssid, accessPoint);
}

void WifiConnectFlow::askPassphrase(const QString &ssid, const QString &accessPoint)
{
    PasswordRequest request { PasswordRequest::NewProfile, ssid, accessPoint };
    request.keyManagement = accessPointKeyManagement(accessPoint);
    requestPassword(request);
}

void WifiConnectFlow::askHiddenNetwork(const QString &accessPoint, bool secured)
{
    PasswordRequest request { PasswordRequest::HiddenNetwork, QString(), accessPoint };
    request.secured = secured;
    request.keyManagement = accessPointKeyManagement(accessPoint);
    const int id = requestPassword(request);
    Q_EMIT hiddenNetworkRequested(id, secured, request.keyManagement);
}

void WifiConnectFlow::addProfile(const NetworkManagerSetting &setting, const QString &ssid, const QString &accessPoint)
{
    m_nm.addConnection(setting.ser(), this, [this, ssid, accessPoint](const NmCallResult &result) {
        if (!result.ok())
            callRefused(ssid, "AddConnection", *result.error);
        else
            activateSaved(result.path, ssid, accessPoint);
    });
}

// --- NetworkManager's outcome ---

void WifiConnectFlow::needAuthSeen(const QString &accessPoint)
{
    // The last way to ask again, for a NetworkManager that holds need-auth
    // without an agent: with the agent registered, NetworkManager asks it.
    if (WifiSecretAgent::instance().isRegistered() || (m_attempt && m_attempt->passphraseAsked))
        return;
    const std::optional<NmAccessPoint> ap = m_nm.accessPoint(accessPoint);
    const std::optional<QString> ssid = ap ? NetworkManagerSettingWireless::decodeSsid(ap->ssid) : std::nullopt;
    const QString profile = m_nm.activeConnectionProfile(m_nm.deviceActiveConnection(m_device));
    // A name that is not UTF-8 could not be saved under its own bytes.
    if (!ssid || profile.isEmpty())
        return;
    if (m_attempt)
        m_attempt->passphraseAsked = true;
    reEnterFor(profile, *ssid, accessPoint);
}

// Only NetworkManager's own verdict on the secret opens the re-entry sheet:
// "no secrets" (7) is its failure after it asked for a new passphrase and got
// none. The supplicant's failures (8 to 11) that come straight, without
// need-auth, are not blamed on the passphrase (a time-out, a lost access
// point): the attempt simply ends.
void WifiConnectFlow::deviceStateChanged(const QString &device, quint32 newState, quint32 reason)
{
    if (device != m_device || newState != deviceFailed || !m_attempt)
        return;
    const Attempt attempt = *std::exchange(m_attempt, std::nullopt);
    const bool reEntryOpen = std::any_of(m_passwordRequests.cbegin(), m_passwordRequests.cend(),
                                         [](const PasswordRequest &open) { return open.kind == PasswordRequest::FailedProfile; });
    if (reEntryOpen)
        return; // its Connect starts again, its Close ends the attempt
    const std::optional<NetworkManagerSetting> setting = savedSetting(attempt.profile);
    if (!attempt.passphraseAsked && reason == reasonNoSecrets && setting && setting->security) {
        reEnterFor(attempt.profile, attempt.ssid, attempt.accessPoint);
        return;
    }
    Q_EMIT attemptEnded();
}

void WifiConnectFlow::connected(const QString &profile)
{
    if (m_attempt && m_attempt->profile == profile)
        m_attempt.reset();
}

void WifiConnectFlow::reEnterFor(const QString &profile, const QString &ssid, const QString &accessPoint)
{
    PasswordRequest request { PasswordRequest::FailedProfile, ssid, accessPoint, profile };
    request.keyManagement = profileKeyManagement(profile);
    requestPassword(request);
}

// --- the sheets ---

int WifiConnectFlow::requestPassword(const PasswordRequest &request)
{
    const int id = ++m_lastPasswordRequest;
    m_passwordRequests.insert(id, request);
    if (request.kind != PasswordRequest::HiddenNetwork)
        Q_EMIT passwordRequested(id, request.ssid, request.reEnter(), request.keyManagement);
    return id;
}

bool WifiConnectFlow::takeAgentRequest(const WifiPassphraseRequest &agentRequest)
{
    if (m_device.isEmpty())
        return false;
    // Shown only: a name that is not UTF-8 is shown as well as it can be.
    const QString ssid = NetworkManagerSettingWireless::decodeSsid(agentRequest.ssid)
                             .value_or(QString::fromUtf8(agentRequest.ssid));
    if (m_attempt && m_attempt->profile == agentRequest.profile)
        m_attempt->passphraseAsked = true;
    PasswordRequest request { PasswordRequest::AgentSecret, ssid, {}, agentRequest.profile, agentRequest.id };
    request.keyManagement = profileKeyManagement(agentRequest.profile);
    requestPassword(request);
    return true;
}

void WifiConnectFlow::agentRequestCancelled(quint64 agentRequest)
{
    for (auto it = m_passwordRequests.begin(); it != m_passwordRequests.end(); ++it) {
        if (it->kind != PasswordRequest::AgentSecret || it->agentRequest != agentRequest)
            continue;
        const int id = it.key();
        const QString profile = it->profile;
        m_passwordRequests.erase(it);
        Q_EMIT passwordRequestWithdrawn(id);
        // NetworkManager ended the activation some other way: it is over.
        if (m_attempt && m_attempt->profile == profile)
            end();
        return;
    }
}

bool WifiConnectFlow::passphraseAcceptable(const PasswordRequest &request, const QString &passphrase) const
{
    if (WifiPassphrase::isValidFor(passphrase, request.keyManagement))
        return true;
    // The passphrase itself never goes to the log.
    qWarning().noquote() << "Wi-Fi: passphrase for" << request.ssid << "ignored:"
                         << WifiPassphrase::requirementFor(request.keyManagement);
    return false;
}

void WifiConnectFlow::submitPassword(int request, const QString &text)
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
        addAndActivate(asked.ssid, asked.accessPoint, text);
        break;
    case PasswordRequest::AgentSecret:
        // NetworkManager stores it in the same profile and goes on.
        WifiSecretAgent::instance().answer(asked.agentRequest, text);
        break;
    case PasswordRequest::FailedProfile:
        replacePassphrase(asked, text);
        break;
    case PasswordRequest::HiddenNetwork:
        break;
    }
}

void WifiConnectFlow::submitHiddenNetwork(int request, const QString &name, const QString &passphrase)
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
                                asked.keyManagement == WifiPassphrase::saeKeyManagement
                                    ? NetworkManagerSetting::KeyManagement::Sae
                                    : NetworkManagerSetting::KeyManagement::WpaPsk)
        : NetworkManagerSetting::unprotected(name);
    // NetworkManager probes for a network that does not broadcast its name.
    setting.wireless.hidden = true;
    addProfile(setting, name, asked.accessPoint);
}

void WifiConnectFlow::passwordSheetClosed(int request)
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
    end();
}

// The failed profile keeps everything but its passphrase: its own settings,
// as libnm holds them, go back with only the secret replaced, and the same
// profile is activated again. No second profile is left beside it.
void WifiConnectFlow::replacePassphrase(const PasswordRequest &request, const QString &passphrase)
{
    m_nm.replaceWifiPassphrase(request.profile, passphrase, this, [this, request](const NmCallResult &result) {
        if (!result.ok())
            callRefused(request.ssid, "Update2", *result.error);
        else
            activateSaved(request.profile, request.ssid, request.accessPoint);
    });
}

void WifiConnectFlow::callRefused(const QString &ssid, const char *call, const NmCallError &error)
{
    // The bus's words are for the log; the user is told in plain words.
    qWarning().noquote() << "Wi-Fi:" << call << "for" << ssid << "refused:" << error.name << error.message;
    Q_EMIT failed(QStringLiteral("Could not connect to ") + OutsideText::shown(ssid));
    end();
}

void WifiConnectFlow::end()
{
    m_attempt.reset();
    Q_EMIT attemptEnded();
}

// --- what the passphrase is for ---

std::optional<NetworkManagerSetting> WifiConnectFlow::savedSetting(const QString &profile) const
{
    for (const NmSavedConnection &saved : m_nm.savedConnections()) {
        if (saved.path == profile)
            return saved.settings ? NetworkManagerSetting::de(*saved.settings) : std::nullopt;
    }
    return std::nullopt;
}

QString WifiConnectFlow::profileKeyManagement(const QString &profile) const
{
    const std::optional<NetworkManagerSetting> setting = savedSetting(profile);
    if (setting && setting->security && setting->security->keyMgmt == WifiPassphrase::saeKeyManagement)
        return WifiPassphrase::saeKeyManagement;
    return wpaPsk;
}

QString WifiConnectFlow::accessPointKeyManagement(const QString &accessPoint) const
{
    // Mixed WPA2/WPA3 access points take the WPA2 passphrase, which every
    // client speaks.
    const std::optional<NmAccessPoint> ap = m_nm.accessPoint(accessPoint);
    const bool saeOnly = ap && (ap->rsnFlags & keyMgmtSae) && !((ap->rsnFlags | ap->wpaFlags) & keyMgmtPsk);
    return saeOnly ? WifiPassphrase::saeKeyManagement : wpaPsk;
}
