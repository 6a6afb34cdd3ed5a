#pragma once

#include <QString>
#include <QVariantList>

// Why a call or property read of the connectivity manager failed.
struct ConnectivityError
{
    enum class Kind {
        DBus,              // error reply, no service, time-out...
        ReplySignature,    // a method reply that is not "b"
        PropertySignature, // a property value of the wrong type
    };

    Kind kind = Kind::DBus;
    QString member;  // interface and member or property, e.g. com.Orvek.Connectivity.Manager.PairScale
    QString name;    // D-Bus error name (Kind::DBus)
    QString message; // D-Bus error message, or what was expected and received
    QVariantList values; // the received values (signature errors)

    QString text() const
    {
        if (kind == Kind::DBus)
            return QStringLiteral("%1: %2: %3").arg(member, name, message);
        return QStringLiteral("%1: %2").arg(member, message);
    }
};
