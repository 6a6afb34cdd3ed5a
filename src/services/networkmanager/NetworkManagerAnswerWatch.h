#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

typedef struct _NMClient NMClient;

// Whether NetworkManager's current bus-name owner has answered one libnm
// client, so that the client's cache holds what that owner sent.
//
// libnm keeps the last state of a NetworkManager that left the bus. When the
// next owner does not answer libnm's GetManagedObjects within libnm's call
// time-out (25 s), libnm reports NetworkManager running all the same, with
// no objects and that old state, and never asks that owner again. So the
// owner counts as answering only once libnm has read the manager's state
// from it. While libnm has given up on it, the owner is asked again and
// again, never blocking, whether it answers now; when it does, only a new
// client fetches its objects (ownerAnswersUnfetched()).
class NetworkManagerAnswerWatch : public QObject
{
    Q_OBJECT
public:
    // A question to a silent owner waits this long for its answer, and the
    // next is asked this long after a failed one.
    static constexpr int askTimeoutMs = 5000;
    static constexpr int askAgainMs = 2000;

    // Follows `client` from before its initialisation on, so that its first
    // fetch counts too. The client must outlive the watch.
    explicit NetworkManagerAnswerWatch(NMClient *client, QObject *parent = nullptr);
    ~NetworkManagerAnswerWatch() override;

    bool isAnswering() const;
    // After a new client could not be made: ask the silent owner again.
    void askAgainLater();

Q_SIGNALS:
    // The owner libnm gave up on answers now; reported once.
    void ownerAnswersUnfetched();

private:
    static void onOwnerOrRunningChanged(void *client, void *spec, void *self);
    static void onStateRead(void *client, void *spec, void *self);
    static void onAsked(void *connection, void *result, void *question);

    QByteArray currentOwner() const;
    // libnm's fetch from the current owner has ended without its state.
    bool givenUp() const;
    void update();
    void ask();
    void answered(const QByteArray &owner, bool ok);

    NMClient *m_client;
    // The owner whose manager state libnm has read.
    QByteArray m_fetchedFrom;
    bool m_asking = false;
    bool m_reported = false;
    QTimer m_askAgain;
};
