#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class NetworkManagerClient;
class NetworkManagerSetting;
struct NmCallError;
struct WifiPassphraseRequest;

// The Wi-Fi page's connection attempts, from the tap to NetworkManager's
// outcome: the profile added or taken, its activation, and every passphrase
// the attempt needs on the way, asked through the page's password sheet.
//
// A wrong passphrase goes NetworkManager's way: it asks the shell's secret
// agent again, and the answer goes into the same profile. Only when no
// request reached the page and NetworkManager failed the activation for its
// secrets does the page ask itself; Connect then gives the failed profile
// the new passphrase and changes nothing else of it.
class WifiConnectFlow : public QObject
{
    Q_OBJECT
public:
    // NMDeviceState and NMDeviceStateReason values the flow tests.
    static constexpr quint32 deviceFailed = 120;
    static constexpr quint32 reasonNoSecrets = 7;
    // Key-management bits of RsnFlags / WpaFlags: WPA2 passphrase and WPA3 (SAE).
    static constexpr quint32 keyMgmtPsk = 0x100;
    static constexpr quint32 keyMgmtSae = 0x400;
    // An SSID is at most 32 bytes.
    static constexpr int maxSsidBytes = 32;

    explicit WifiConnectFlow(NetworkManagerClient &nm, QObject *parent = nullptr);
    // Declines the passphrase requests of NetworkManager it still holds.
    ~WifiConnectFlow() override;

    // The wireless device the attempts use; none until it is set.
    void setDevice(const QString &device) { m_device = device; }

    // --- starting an attempt ---
    // A saved profile, activated as it is.
    void activateSaved(const QString &profile, const QString &ssid, const QString &accessPoint);
    // A new profile: with a passphrase when one is given (an empty one too),
    // open otherwise.
    void addAndActivate(const QString &ssid, const QString &accessPoint, const std::optional<QString> &passphrase);
    // A secured network without a profile: the first-entry sheet first.
    void askPassphrase(const QString &ssid, const QString &accessPoint);
    // A network that hides its name: its name (and passphrase) asked first.
    void askHiddenNetwork(const QString &accessPoint, bool secured);

    // --- what the page sees on its way ---
    // The device waits in need-auth on `accessPoint`: when nothing else will
    // ask (no agent registered), the re-entry sheet for the active profile.
    void needAuthSeen(const QString &accessPoint);
    // The connected panel was built for `profile`: its attempt is over.
    void connected(const QString &profile);

    // --- the sheets' answers ---
    void submitPassword(int request, const QString &text);
    void submitHiddenNetwork(int request, const QString &name, const QString &passphrase);
    void passwordSheetClosed(int request);

Q_SIGNALS:
    // The page opens the password sheet for `ssid`; keyManagement ("wpa-psk",
    // "sae") chooses the passphrase rule it applies.
    void passwordRequested(int request, const QString &ssid, bool reEnter, const QString &keyManagement);
    void passwordRequestWithdrawn(int request);
    void hiddenNetworkRequested(int request, bool secured, const QString &keyManagement);
    // The attempt ended without a connection: the list is usable again.
    void attemptEnded();
    // A call was refused; the words for the user.
    void failed(const QString &text);

private:
    // What an open sheet is for.
    struct PasswordRequest
    {
        enum Kind {
            NewProfile,    // a network without a profile: one is added
            AgentSecret,   // NetworkManager asks through the secret agent
            FailedProfile, // a profile that failed for its secrets: its passphrase is replaced
            HiddenNetwork, // a row without a name: name (and passphrase) asked
        };
        Kind kind = NewProfile;
        QString ssid;
        QString accessPoint;
        QString profile;          // AgentSecret, FailedProfile
        quint64 agentRequest = 0; // AgentSecret
        bool secured = false;     // HiddenNetwork
        QString keyManagement;    // the passphrase rule: "wpa-psk" or "sae"
        bool reEnter() const { return kind == AgentSecret || kind == FailedProfile; }
    };

    // The activation the flow started, until it ends.
    struct Attempt
    {
        QString ssid;
        QString accessPoint;
        QString profile;
        bool passphraseAsked = false; // by the agent or a re-entry sheet
    };

    void deviceStateChanged(const QString &device, quint32 newState, quint32 reason);
    int requestPassword(const PasswordRequest &request);
    bool takeAgentRequest(const WifiPassphraseRequest &request);
    void agentRequestCancelled(quint64 agentRequest);
    bool passphraseAcceptable(const PasswordRequest &request, const QString &passphrase) const;
    void reEnterFor(const QString &profile, const QString &ssid, const QString &accessPoint);
    void addProfile(const NetworkManagerSetting &setting, const QString &ssid, const QString &accessPoint);
    void replacePassphrase(const PasswordRequest &request, const QString &passphrase);
    // A refused call: its error to the log, the user told in words, the attempt over.
    void callRefused(const QString &ssid, const char *call, const NmCallError &error);
    void end();
    // A saved profile as libnm's cache has it, when it can be read.
    std::optional<NetworkManagerSetting> savedSetting(const QString &profile) const;
    QString profileKeyManagement(const QString &profile) const;
    QString accessPointKeyManagement(const QString &accessPoint) const;

    NetworkManagerClient &m_nm;
    QString m_device;
    QHash<int, PasswordRequest> m_passwordRequests;
    int m_lastPasswordRequest = 0;
    std::optional<Attempt> m_attempt;
};
