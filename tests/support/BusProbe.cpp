#include "BusProbe.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QVariantMap>

namespace BusProbe {

namespace {

QDBusMessage busCall(const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"), interface, method);
    call.setArguments(arguments);
    QDBusPendingCallWatcher watcher(QDBusConnection::systemBus().asyncCall(call));
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    if (!watcher.isFinished() && !finished.wait(10000))
        return {};
    return watcher.reply();
}

} // namespace

bool cm(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(ORVEK_CM), arguments);
    if (!finished.wait(20000))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

int matchRules()
{
    const QDBusMessage reply = busCall(QStringLiteral("org.freedesktop.DBus.Debug.Stats"),
                                       QStringLiteral("GetConnectionStats"),
                                       {QDBusConnection::systemBus().baseService()});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return -1;
    const auto stats = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    return stats.contains(QStringLiteral("MatchRules")) ? stats.value(QStringLiteral("MatchRules")).toInt() : -1;
}

bool roundTrip()
{
    const bool ok = busCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"), {}).type()
        == QDBusMessage::ReplyMessage;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return ok;
}

} // namespace BusProbe
