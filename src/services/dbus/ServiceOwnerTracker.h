#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

// Follows which unique connection name owns a well-known bus name, without
// ever blocking: an asynchronous GetNameOwner, then NameOwnerChanged.
class ServiceOwnerTracker : public QObject
{
    Q_OBJECT
public:
    ServiceOwnerTracker(const QDBusConnection &bus, const QString &service, QObject *parent = nullptr);

    // Starts following; later calls do nothing.
    void start();
    // The current owner, "" while the name has none or it is not known yet.
    QString owner() const { return m_owner; }
    // Whether the first answer of the bus has arrived.
    bool known() const { return m_known; }

Q_SIGNALS:
    void ownerChanged(const QString &owner);

private:
    void setOwner(const QString &owner);

    QDBusConnection m_bus;
    QString m_service;
    QDBusServiceWatcher *m_watcher = nullptr;
    QString m_owner;
    bool m_known = false;
    // A NameOwnerChanged seen before the GetNameOwner answer is newer.
    bool m_changeSeen = false;
};
