#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

// NetworkManager asks for a Wi-Fi profile's passphrase again: the stored one
// was refused.
struct WifiPassphraseRequest
{
    quint64 id = 0;
    // The saved profile's object path, and its SSID as stored.
    QString profile;
    QByteArray ssid;
};

// The shell's NetworkManager secret agent. NetworkManager asks the registered
// agents for new secrets when a Wi-Fi passphrase is refused; without an agent
// it gives up at once, so the shell could never ask again. Only a WPA-PSK or
// SAE profile's passphrase, asked with interaction allowed, is offered to the
// taker (the Wi-Fi page while it is open); every other request, and one that
// nobody takes, is answered "no secrets" at once so that NetworkManager fails
// the activation instead of waiting. Nothing is stored here: NetworkManager
// keeps the profile's secrets itself.
class WifiSecretAgent : public QObject
{
    Q_OBJECT
public:
    // Returns true when it takes the request; it then answers or declines it
    // later, unless cancelled() comes first.
    using Taker = std::function<bool(const WifiPassphraseRequest &)>;

    static WifiSecretAgent &instance();

    // Registers with NetworkManager (asynchronously), and again by itself
    // whenever NetworkManager restarts. Does nothing the second time.
    void start();
    bool isRegistered() const { return m_registered; }

    // One taker at a time; `owner` identifies it, so a late clear of an old
    // taker cannot remove a newer one. Clearing declines what it still holds.
    void setTaker(const void *owner, Taker taker);
    void clearTaker(const void *owner);

    // The new passphrase for request `id`: NetworkManager stores it in the
    // profile and goes on connecting.
    void answer(quint64 id, const QString &passphrase);
    // The user closed the sheet: NetworkManager fails the activation at once.
    void decline(quint64 id);

Q_SIGNALS:
    void registeredChanged();
    // NetworkManager no longer needs request `id` (it timed out or the
    // activation ended some other way): nothing may answer it now.
    void cancelled(quint64 id);

private:
    struct Pending;
    friend struct SecretAgentCallbacks;

    WifiSecretAgent() = default;
    // Hands the secrets (or, without them, the error) to NetworkManager.
    void finish(quint64 id, void *secrets, int errorCode);

    void *m_agent = nullptr; // the libnm agent object; lives for the process
    bool m_starting = false;
    bool m_registered = false;
    const void *m_takerOwner = nullptr;
    Taker m_taker;
    quint64 m_nextId = 1;
    QHash<quint64, Pending *> m_pending;
};
