#pragma once

#include <QObject>

typedef struct _NMClient NMClient;

// The process-wide NetworkManager client (libnm). Creation is asynchronous;
// libnm follows NetworkManager leaving and coming back by itself once the
// client exists.
class NetworkManagerClient : public QObject
{
    Q_OBJECT
public:
    static NetworkManagerClient &instance();

    // Starts creating the client; emits ready() or failed() once.
    void connectAsync();
    bool isReady() const { return m_client != nullptr; }
    // nullptr until ready.
    NMClient *client() const { return m_client; }
    // NetworkManager's global state (NMState) from libnm's cache, without a
    // bus call; 0 (unknown) until ready or while NetworkManager is away.
    quint32 globalState() const;

Q_SIGNALS:
    void ready();
    void failed(const QString &message);

private:
    NetworkManagerClient() = default;
    static void onCreated(void *source, void *result, void *self);

    NMClient *m_client = nullptr;
    bool m_connecting = false;
};

// The shell's NetworkManager client.
NetworkManagerClient &nmClient();
