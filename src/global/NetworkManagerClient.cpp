#include "NetworkManagerClient.h"

#include <NetworkManager.h>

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
    if (m_client || m_connecting)
        return;
    m_connecting = true;
    // libnm runs its callbacks on the thread-default GLib main context, which
    // Qt's GLib event dispatcher iterates on the UI thread.
    nm_client_new_async(nullptr, reinterpret_cast<GAsyncReadyCallback>(&NetworkManagerClient::onCreated), this);
}

void NetworkManagerClient::onCreated(void *, void *result, void *self)
{
    auto *that = static_cast<NetworkManagerClient *>(self);
    that->m_connecting = false;
    GError *error = nullptr;
    NMClient *client = nm_client_new_finish(static_cast<GAsyncResult *>(result), &error);
    if (!client) {
        const QString message = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        Q_EMIT that->failed(message);
        return;
    }
    that->m_client = client;
    Q_EMIT that->ready();
}

quint32 NetworkManagerClient::globalState() const
{
    return m_client ? quint32(nm_client_get_state(m_client)) : 0;
}
