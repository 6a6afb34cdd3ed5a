#include "SignalStreamBase.h"
#include "services/dbus/ServiceOwnerTracker.h"

#include <QMetaMethod>

SignalStreamBase::SignalStreamBase(const QDBusConnection &bus, ServiceOwnerTracker *owner, const QString &path,
                                   const QString &interface, const QString &member, const QString &signature,
                                   QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_owner(owner)
    , m_path(path)
    , m_interface(interface)
    , m_member(member)
    , m_signature(signature)
{
}

void SignalStreamBase::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&SignalStreamBase::delivered)
        || signal == QMetaMethod::fromSignal(&SignalStreamBase::failed))
        subscribe();
}

void SignalStreamBase::subscribe()
{
    if (m_subscribed)
        return;
    m_subscribed = true;
    // No service and no signature on purpose: with a well-known service
    // QtDBus looks its owner up with a blocking call, and with a signature it
    // silently drops every signal that differs. Both checks are done here.
    m_bus.connect(QString(), m_path, m_interface, m_member, this, SLOT(onMessage(QDBusMessage)));
    m_owner->start();
}

void SignalStreamBase::onMessage(const QDBusMessage &message)
{
    if (message.path() != m_path || message.interface() != m_interface || message.member() != m_member)
        return;
    const QString owner = m_owner->owner();
    if (owner.isEmpty() || message.service() != owner)
        return;
    if (message.signature() != m_signature) {
        Q_EMIT failed(ConnectivitySignalError{m_interface + QLatin1Char('.') + m_member, m_signature,
                                              message.signature(), message.arguments(), message.service(),
                                              message.path()});
        return;
    }
    Q_EMIT delivered(message);
}
