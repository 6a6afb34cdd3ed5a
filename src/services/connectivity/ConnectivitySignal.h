#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVariantList>

// A D-Bus signal received from the connectivity manager: who sent it, where
// from, and its arguments. The typed signals add a `body()` accessor.
class ConnectivitySignal
{
public:
    explicit ConnectivitySignal(const QDBusMessage &message);

    QString sender() const { return m_sender; }
    QString path() const { return m_path; }
    QString interface() const { return m_interface; }
    QString member() const { return m_member; }
    QVariantList arguments() const { return m_arguments; }
    QString signature() const { return m_signature; }

private:
    QString m_sender;
    QString m_path;
    QString m_interface;
    QString m_member;
    QString m_signature;
    QVariantList m_arguments;
};
