#pragma once

#include <QString>
#include <QVariantList>

// A signal of the connectivity manager whose arguments do not have the
// expected signature. It goes to the stream's listeners instead of data.
struct ConnectivitySignalError
{
    QString name; // interface and member, e.g. com.Orvek.Connectivity.Manager.ScaleHealth
    QString expectedSignature;
    QString signature;
    QVariantList values;
    QString sender;
    QString path;

    QString text() const
    {
        return QStringLiteral("%1: signal signature \"%2\" instead of \"%3\"")
            .arg(name, signature, expectedSignature);
    }
};
