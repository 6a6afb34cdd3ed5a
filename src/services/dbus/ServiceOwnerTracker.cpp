/*
 * Keeps the current owner of a bus name from two sources: change notifications and one
 * GetNameOwner question. Both end in setOwner(), which stores the owner and announces it when it
 * is news. Nothing is followed until start() is called.
 */
#include "ServiceOwnerTracker.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

ServiceOwnerTracker::ServiceOwnerTracker(const QDBusConnection &bus, const QString &service, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_service(service)
{
}

void ServiceOwnerTracker::start()
{
    // The watcher doubles as the started flag.
    if (m_watcher)
        return;
    // Watch first: a change that happens while GetNameOwner is on its way
    // reaches us before the (then newer) answer, in bus order.
    m_watcher = new QDBusServiceWatcher(m_service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // Set even when newOwner is empty: a name just released must not get its old owner
                // back from a late answer.
                m_changeSeen = true;
                setOwner(newOwner);
            });

    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("GetNameOwner"));
    ask << m_service;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        // Deferred, because the watcher is still emitting finished() here.
        call->deleteLater();
        if (m_changeSeen)
            return;
        const QDBusMessage reply = call->reply();
        // NameHasNoOwner (or any failure): nobody owns it for now.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("s"))
            setOwner(reply.arguments().constFirst().toString());
        else
            setOwner(QString());
    });
}

void ServiceOwnerTracker::setOwner(const QString &owner)
{
    // The first result counts as a change even when the owner is "", so listeners learn that the
    // name is unowned.
    const bool changed = !m_known || owner != m_owner;
    m_known = true;
    // Stored before the signal goes out, so a slot that calls owner() sees the new value.
    m_owner = owner;
    if (changed)
        Q_EMIT ownerChanged(m_owner);
}
