#pragma once

#include "ConnectivitySignalError.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

class ServiceOwnerTracker;

// One signal of a remote object as a broadcast stream. The match rule is
// registered when the stream gets its first listener (any connection to
// delivered() or failed()) and stays for the life of the process; later
// listeners share it. Only signals from the current owner of the service
// name, on the object's path, are passed on; a wrong argument signature
// becomes failed() instead of delivered().
class SignalStreamBase : public QObject
{
    Q_OBJECT
public:
    SignalStreamBase(const QDBusConnection &bus, ServiceOwnerTracker *owner, const QString &path,
                     const QString &interface, const QString &member, const QString &signature,
                     QObject *parent = nullptr);

    QString member() const { return m_member; }
    QString expectedSignature() const { return m_signature; }
    // Whether the match rule has been registered.
    bool isSubscribed() const { return m_subscribed; }

Q_SIGNALS:
    // A well-formed signal from the service.
    void delivered(const QDBusMessage &message);
    // A signal from the service with the wrong signature.
    void failed(const ConnectivitySignalError &error);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private Q_SLOTS:
    void onMessage(const QDBusMessage &message);

private:
    void subscribe();

    QDBusConnection m_bus;
    ServiceOwnerTracker *m_owner;
    QString m_path;
    QString m_interface;
    QString m_member;
    QString m_signature;
    bool m_subscribed = false;
};
