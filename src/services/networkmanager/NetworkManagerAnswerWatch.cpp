#include "NetworkManagerAnswerWatch.h"

#include <QPointer>
#include <NetworkManager.h>
#include <memory>

namespace {

// A question in flight; its answer is dropped when the watch is gone.
struct Question
{
    QPointer<NetworkManagerAnswerWatch> watch;
    QByteArray owner;
};

} // namespace

NetworkManagerAnswerWatch::NetworkManagerAnswerWatch(NMClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
    m_askAgain.setSingleShot(true);
    m_askAgain.setInterval(askAgainMs);
    connect(&m_askAgain, &QTimer::timeout, this, &NetworkManagerAnswerWatch::update);
    g_signal_connect(client, "notify::" NM_CLIENT_DBUS_NAME_OWNER,
                     G_CALLBACK(&NetworkManagerAnswerWatch::onOwnerOrRunningChanged), this);
    g_signal_connect(client, "notify::" NM_CLIENT_NM_RUNNING,
                     G_CALLBACK(&NetworkManagerAnswerWatch::onOwnerOrRunningChanged), this);
    // libnm notifies the state whenever it reads it from the manager object:
    // the whole fetch, an added manager object and every change, all from
    // the owner it follows now; never when it drops the manager object.
    g_signal_connect(client, "notify::" NM_CLIENT_STATE, G_CALLBACK(&NetworkManagerAnswerWatch::onStateRead), this);
}

NetworkManagerAnswerWatch::~NetworkManagerAnswerWatch()
{
    g_signal_handlers_disconnect_by_data(m_client, this);
}

void NetworkManagerAnswerWatch::onOwnerOrRunningChanged(void *, void *, void *self)
{
    static_cast<NetworkManagerAnswerWatch *>(self)->update();
}

void NetworkManagerAnswerWatch::onStateRead(void *, void *, void *self)
{
    auto *that = static_cast<NetworkManagerAnswerWatch *>(self);
    that->m_fetchedFrom = that->currentOwner();
    that->update();
}

QByteArray NetworkManagerAnswerWatch::currentOwner() const
{
    return QByteArray(nm_client_get_dbus_name_owner(m_client));
}

bool NetworkManagerAnswerWatch::givenUp() const
{
    const QByteArray owner = currentOwner();
    return nm_client_get_nm_running(m_client) && !owner.isEmpty() && owner != m_fetchedFrom;
}

bool NetworkManagerAnswerWatch::isAnswering() const
{
    const QByteArray owner = currentOwner();
    return nm_client_get_nm_running(m_client) && !owner.isEmpty() && owner == m_fetchedFrom;
}

void NetworkManagerAnswerWatch::update()
{
    if (givenUp()) {
        if (!m_asking && !m_reported && !m_askAgain.isActive())
            ask();
    } else {
        m_askAgain.stop();
        m_reported = false;
    }
}

void NetworkManagerAnswerWatch::askAgainLater()
{
    m_reported = false;
    m_askAgain.start();
}

void NetworkManagerAnswerWatch::ask()
{
    GDBusConnection *bus = nm_client_get_dbus_connection(m_client);
    if (!bus)
        return;
    m_asking = true;
    auto *question = new Question { this, currentOwner() };
    // Its state, from its main loop: the question libnm's fetch needs answered.
    g_dbus_connection_call(bus, question->owner.constData(), NM_DBUS_PATH, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", NM_DBUS_INTERFACE, "State"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, askTimeoutMs, nullptr,
                           reinterpret_cast<GAsyncReadyCallback>(&NetworkManagerAnswerWatch::onAsked), question);
}

void NetworkManagerAnswerWatch::onAsked(void *connection, void *result, void *data)
{
    std::unique_ptr<Question> question(static_cast<Question *>(data));
    GError *error = nullptr;
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), G_ASYNC_RESULT(result), &error);
    if (question->watch)
        question->watch->answered(question->owner, reply != nullptr);
    if (reply)
        g_variant_unref(reply);
    g_clear_error(&error);
}

void NetworkManagerAnswerWatch::answered(const QByteArray &owner, bool ok)
{
    m_asking = false;
    if (owner != currentOwner() || !givenUp()) {
        update(); // a question to an owner that has gone, or libnm has it now
        return;
    }
    if (ok) {
        m_reported = true;
        Q_EMIT ownerAnswersUnfetched();
        return;
    }
    m_askAgain.start();
}
