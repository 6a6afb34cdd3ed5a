/*
 * Answers NetworkManager's requests for Wi-Fi passphrases through one process-wide agent.
 * getSecrets() stores a request under a fresh id and offers it to the registered taker; answer()
 * or decline() with that id then leads to finish(), which passes the result to libnm's callback
 * and frees the record. A request that is not taken is refused at once, and a cancelled one is
 * dropped without its callback. The shared state is m_pending: whoever removes an entry settles
 * it, so a late or repeated answer does nothing. start() has to run before requests can arrive.
 */
#include "WifiSecretAgent.h"

#include <NetworkManager.h>
#include <nm-secret-agent-old.h>

// The libnm agent: a GObject subclass whose virtual methods hand every
// request to the process-wide WifiSecretAgent.
extern "C" {
typedef struct
{
    // GObject needs the parent as the first member, since a pointer to the subclass also serves as
    // a pointer to its parent.
    NMSecretAgentOld parent;
} OrvekSecretAgent;

typedef struct
{
    NMSecretAgentOldClass parent;
} OrvekSecretAgentClass;

// Declares the two static init functions that are defined further down, after the callbacks
// class_init refers to.
G_DEFINE_TYPE(OrvekSecretAgent, orvek_secret_agent, NM_TYPE_SECRET_AGENT_OLD)
}

// One unanswered request: what finish() needs to call back, plus the two names by which
// cancelGetSecrets() finds it.
struct WifiSecretAgent::Pending
{
    NMSecretAgentOld *agent = nullptr;
    NMConnection *connection = nullptr; // referenced while pending
    QString profile;
    QString settingName;
    NMSecretAgentOldGetSecretsFunc callback = nullptr;
    gpointer callbackData = nullptr;
};

namespace {

const char *const agentIdentifier = "com.orvek.shell";

// NM_SECRET_AGENT_ERROR by its quark name: nm-errors.h declares the quark
// function without C linkage, so a C++ caller cannot link to it.
GQuark secretAgentErrorDomain()
{
    return g_quark_from_static_string("nm-secret-agent-error-quark");
}

// Needs both wireless settings and a key management that a single passphrase answers; a "wpa-eap"
// profile, for example, gives false.
bool isPassphraseProfile(NMConnection *connection)
{
    NMSettingWirelessSecurity *security = nm_connection_get_setting_wireless_security(connection);
    if (!nm_connection_get_setting_wireless(connection) || !security)
        return false;
    const char *keyMgmt = nm_setting_wireless_security_get_key_mgmt(security);
    return keyMgmt && (qstrcmp(keyMgmt, "wpa-psk") == 0 || qstrcmp(keyMgmt, "sae") == 0);
}

// Returns raw bytes, since an SSID has no fixed encoding, and copies them because the buffer
// belongs to the setting.
QByteArray ssidOf(NMConnection *connection)
{
    NMSettingWireless *wireless = nm_connection_get_setting_wireless(connection);
    GBytes *ssid = wireless ? nm_setting_wireless_get_ssid(wireless) : nullptr;
    if (!ssid)
        return {};
    gsize size = 0;
    const auto *bytes = static_cast<const char *>(g_bytes_get_data(ssid, &size));
    return QByteArray(bytes, qsizetype(size));
}

} // namespace

struct SecretAgentCallbacks
{
    static void getSecrets(NMSecretAgentOld *agent, NMConnection *connection, const char *profile,
                           const char *settingName, const char **, NMSecretAgentGetSecretsFlags flags,
                           NMSecretAgentOldGetSecretsFunc callback, gpointer callbackData)
    {
        WifiSecretAgent &self = WifiSecretAgent::instance();
        auto *pending = new WifiSecretAgent::Pending {
            agent, NM_CONNECTION(g_object_ref(connection)), QString::fromUtf8(profile), QString::fromUtf8(settingName),
            callback, callbackData,
        };
        const quint64 id = self.m_nextId++;
        // Stored before the taker runs: it may answer at once, and finish() must then find the id.
        self.m_pending.insert(id, pending);

        const bool mayAsk = qstrcmp(settingName, NM_SETTING_WIRELESS_SECURITY_SETTING_NAME) == 0
            && (flags & NM_SECRET_AGENT_GET_SECRETS_FLAG_ALLOW_INTERACTION) && isPassphraseProfile(connection);
        const WifiPassphraseRequest request { id, pending->profile, ssidOf(connection) };
        // Evaluated left to right, so the taker is called only if it is set and the request may be
        // asked about. When it returns false, the request ends here with "No secrets".
        if (!mayAsk || !self.m_taker || !self.m_taker(request))
            self.finish(id, nullptr, NM_SECRET_AGENT_ERROR_NO_SECRETS);
    }

    static void cancelGetSecrets(NMSecretAgentOld *, const char *profile, const char *settingName)
    {
        WifiSecretAgent &self = WifiSecretAgent::instance();
        const QString path = QString::fromUtf8(profile);
        const QString setting = QString::fromUtf8(settingName);
        for (auto it = self.m_pending.begin(); it != self.m_pending.end(); ++it) {
            // A cancellation carries no id, so the request is matched by profile and setting, and
            // the first match is dropped.
            if (it.value()->profile != path || it.value()->settingName != setting)
                continue;
            // Since libnm 1.24 the callback must not run after a cancellation.
            const quint64 id = it.key();
            // Everything is released and erased before the signal, so a slot that calls decline()
            // with this id finds nothing. The id is copied first because erase() invalidates the
            // iterator.
            g_object_unref(it.value()->connection);
            delete it.value();
            self.m_pending.erase(it);
            Q_EMIT self.cancelled(id);
            return;
        }
    }

    // Nothing is kept here: NetworkManager stores the profile's secrets.
    static void saveSecrets(NMSecretAgentOld *agent, NMConnection *connection, const char *,
                            NMSecretAgentOldSaveSecretsFunc callback, gpointer callbackData)
    {
        callback(agent, connection, nullptr, callbackData);
    }

    static void deleteSecrets(NMSecretAgentOld *agent, NMConnection *connection, const char *,
                              NMSecretAgentOldDeleteSecretsFunc callback, gpointer callbackData)
    {
        callback(agent, connection, nullptr, callbackData);
    }

    static void created(GObject *source, GAsyncResult *result, gpointer)
    {
        WifiSecretAgent &self = WifiSecretAgent::instance();
        GError *error = nullptr;
        GObject *agent = g_async_initable_new_finish(G_ASYNC_INITABLE(source), result, &error);
        if (!agent) {
            // Without an agent the page falls back to asking again when an
            // activation fails for its secrets.
            qWarning("NetworkManager secret agent unavailable: %s", error ? error->message : "unknown error");
            g_clear_error(&error);
            // Lets a later start() try again.
            self.m_starting = false;
            return;
        }
        self.m_agent = agent;
        g_signal_connect(agent, "notify::" NM_SECRET_AGENT_OLD_REGISTERED, G_CALLBACK(registeredChanged), nullptr);
        // Called once by hand: registration may have happened before the handler was connected,
        // and that change would go unnoticed.
        registeredChanged(agent, nullptr, nullptr);
    }

    static void registeredChanged(GObject *agent, GParamSpec *, gpointer)
    {
        WifiSecretAgent &self = WifiSecretAgent::instance();
        const bool registered = nm_secret_agent_old_get_registered(NM_SECRET_AGENT_OLD(agent));
        if (registered == self.m_registered)
            return;
        self.m_registered = registered;
        Q_EMIT self.registeredChanged();
    }
};

extern "C" {
static void orvek_secret_agent_init(OrvekSecretAgent *) { }

static void orvek_secret_agent_class_init(OrvekSecretAgentClass *klass)
{
    NMSecretAgentOldClass *agent = NM_SECRET_AGENT_OLD_CLASS(klass);
    agent->get_secrets = SecretAgentCallbacks::getSecrets;
    agent->cancel_get_secrets = SecretAgentCallbacks::cancelGetSecrets;
    agent->save_secrets = SecretAgentCallbacks::saveSecrets;
    agent->delete_secrets = SecretAgentCallbacks::deleteSecrets;
}
}

WifiSecretAgent &WifiSecretAgent::instance()
{
    static WifiSecretAgent *agent = new WifiSecretAgent; // lives for the process
    return *agent;
}

void WifiSecretAgent::start()
{
    // Stays true after success, so the agent is created once; a failure in created() clears it.
    if (m_starting)
        return;
    m_starting = true;
    // Auto-registration follows NetworkManager's bus name: the agent registers
    // again each time NetworkManager (re)starts.
    g_async_initable_new_async(orvek_secret_agent_get_type(), G_PRIORITY_DEFAULT, nullptr,
                               SecretAgentCallbacks::created, nullptr,
                               NM_SECRET_AGENT_OLD_IDENTIFIER, agentIdentifier,
                               NM_SECRET_AGENT_OLD_AUTO_REGISTER, TRUE,
                               NM_SECRET_AGENT_OLD_CAPABILITIES, NM_SECRET_AGENT_CAPABILITY_NONE,
                               nullptr);
}

void WifiSecretAgent::setTaker(const void *owner, Taker taker)
{
    // The owner is kept just for the comparison in clearTaker(). Requests already pending stay
    // when the taker is replaced.
    m_takerOwner = owner;
    m_taker = std::move(taker);
}

void WifiSecretAgent::clearTaker(const void *owner)
{
    // An owner that has been replaced in the meantime must not remove its successor's taker.
    if (owner != m_takerOwner)
        return;
    // Cleared before the callbacks below run, so that a request arriving meanwhile is not offered
    // to an owner that is leaving.
    m_takerOwner = nullptr;
    m_taker = nullptr;
    // What the page took and did not answer is declined with it.
    const QList<quint64> ids = m_pending.keys();
    // Walks a copy of the ids, since finish() removes entries from m_pending.
    for (quint64 id : ids)
        finish(id, nullptr, NM_SECRET_AGENT_ERROR_USER_CANCELED);
}

void WifiSecretAgent::answer(quint64 id, const QString &passphrase)
{
    GVariantBuilder setting;
    g_variant_builder_init(&setting, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&setting, "{sv}", NM_SETTING_WIRELESS_SECURITY_PSK,
                          g_variant_new_string(passphrase.toUtf8().constData()));
    GVariantBuilder secrets;
    g_variant_builder_init(&secrets, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&secrets, "{sa{sv}}", NM_SETTING_WIRELESS_SECURITY_SETTING_NAME, &setting);
    // Sinking the floating value gives finish() a reference it can release on both of its paths.
    // The -1 goes unused there, because secrets are present.
    finish(id, g_variant_ref_sink(g_variant_builder_end(&secrets)), -1);
}

void WifiSecretAgent::decline(quint64 id)
{
    finish(id, nullptr, NM_SECRET_AGENT_ERROR_USER_CANCELED);
}

// Takes over the caller's reference in `secrets`; null means failure, reported with errorCode.
void WifiSecretAgent::finish(quint64 id, void *secrets, int errorCode)
{
    // Taking the entry out first settles a request once, even if the callback leads back here. An
    // id that was cancelled or already answered gives null, and then just the secrets are
    // released.
    Pending *pending = m_pending.take(id);
    auto *variant = static_cast<GVariant *>(secrets);
    if (!pending) {
        if (variant)
            g_variant_unref(variant);
        return;
    }
    GError *error = nullptr;
    if (!variant)
        error = g_error_new_literal(secretAgentErrorDomain(), errorCode,
                                    errorCode == NM_SECRET_AGENT_ERROR_USER_CANCELED ? "User canceled" : "No secrets");
    // Exactly one of `variant` and `error` is set. The connection is released only after the
    // callback has used it.
    pending->callback(pending->agent, pending->connection, variant, error, pending->callbackData);
    if (variant)
        g_variant_unref(variant);
    g_clear_error(&error);
    g_object_unref(pending->connection);
    delete pending;
}
