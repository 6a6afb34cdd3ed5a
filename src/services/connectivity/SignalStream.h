#pragma once

#include "SignalStreamBase.h"

#include <utility>

// A SignalStreamBase whose data events are typed signal objects.
//   stream->listen(this, [](const ComOrvekConnectivityManagerScaleHealth &s) { ... });
//   stream->listenErrors(this, [](const ConnectivitySignalError &e) { ... });
// Listening through `context` ends when the context is destroyed.
template <typename Signal>
class SignalStream : public SignalStreamBase
{
public:
    SignalStream(const QDBusConnection &bus, ServiceOwnerTracker *owner, const QString &path,
                 const QString &interface, QObject *parent = nullptr)
        : SignalStreamBase(bus, owner, path, interface, QLatin1String(Signal::memberName),
                           QLatin1String(Signal::expectedSignature), parent)
    {
    }

    template <typename OnData>
    QMetaObject::Connection listen(const QObject *context, OnData onData)
    {
        return QObject::connect(this, &SignalStreamBase::delivered, context,
                                [onData = std::move(onData)](const QDBusMessage &message) {
                                    onData(Signal(message));
                                });
    }

    template <typename OnError>
    QMetaObject::Connection listenErrors(const QObject *context, OnError onError)
    {
        return QObject::connect(this, &SignalStreamBase::failed, context, std::move(onError));
    }
};
