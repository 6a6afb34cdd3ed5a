/*
 * Turns requests to the connectivity service into asynchronous D-Bus calls and gives the caller
 * either a typed value or a ConnectivityError. Pairing calls go through callBool, property reads
 * through getProperty and then propertyValue; both paths wait for the reply in whenAnswered.
 * Signatures are checked twice: against the XML descriptions at build time, and against the
 * message that arrived before its arguments are read. The constructor creates the owner tracker
 * ahead of the signal streams because they share it.
 */
#include "ComOrvekConnectivityManager.h"
#include "ConnectivityDemarshal.h"
#include "ConnectivityInterface.h"
#include "services/dbus/ServiceOwnerTracker.h"

#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <string_view>

// Names and signatures come from com.Orvek.Connectivity.Manager.xml. What the
// calls send and how the replies are read is written here by hand: the
// static_asserts stop the build when the XML no longer matches it.
namespace Xml = ConnectivityInterface;

const QString ComOrvekConnectivityManager::serviceName = QStringLiteral("com.Orvek.Connectivity.Manager");
// Converted to a QString during static initialisation, so another source file's static initialiser
// must not count on it being filled yet.
const QString ComOrvekConnectivityManager::interfaceName = QLatin1String(Xml::name);
const QString ComOrvekConnectivityManager::defaultPath = QStringLiteral("/com/Orvek/Connectivity/Manager");

namespace {

// Also covers failures that never reached the service: Qt reports a timeout or a missing service
// as an error message with its own name and text.
ConnectivityError dbusError(const QString &member, const QDBusMessage &reply)
{
    ConnectivityError error;
    error.kind = ConnectivityError::Kind::DBus;
    error.member = member;
    error.name = reply.errorName();
    error.message = reply.errorMessage();
    return error;
}

// The kind tells a wrong reply from a wrong property type; the values that did arrive are kept in
// the error for whoever handles it.
ConnectivityError signatureError(ConnectivityError::Kind kind, const QString &member, const QString &expected,
                                 const QString &received, const QVariantList &values)
{
    ConnectivityError error;
    error.kind = kind;
    error.member = member;
    // The two-argument arg() fills both places in one pass, so text put in for %1 is not searched
    // for %2.
    error.message = QStringLiteral("expected signature \"%1\", received \"%2\"").arg(expected, received);
    error.values = values;
    return error;
}

// Runs `done` with the reply when the call ends, unless the context is gone.
void whenAnswered(const QDBusPendingCall &call, QObject *owner, const QObject *context,
                  std::function<void(const QDBusMessage &)> done)
{
    // As a child of the owner, the watcher dies with it, and a call still pending then never runs
    // its callback.
    auto *watcher = new QDBusPendingCallWatcher(call, owner);
    // A null guard alone is ambiguous: either no context was given, or it has since been
    // destroyed. This flag separates the two, so that a call without a context still gets its
    // answer.
    const bool hasContext = context != nullptr;
    QPointer<const QObject> guard(context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [watcher, hasContext, guard, done = std::move(done)]() {
                         // Deletion is deferred because the watcher is emitting this very signal;
                         // it also keeps the reply readable below.
                         watcher->deleteLater();
                         if (hasContext && !guard)
                             return;
                         done(watcher->reply());
                     });
}

} // namespace

ComOrvekConnectivityManager::ComOrvekConnectivityManager(const QDBusConnection &bus, const QString &path,
                                                         QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_path(path)
    , m_owner(new ServiceOwnerTracker(bus, serviceName, this))
    // Built in the service's order of signals; each registers its match
    // rule only when it gets its first listener.
    , availableBiosensors(new SignalStream<ComOrvekConnectivityManagerAvailableBiosensors>(
          bus, m_owner, path, interfaceName, this))
    , availableScales(new SignalStream<ComOrvekConnectivityManagerAvailableScales>(
          bus, m_owner, path, interfaceName, this))
    , biosensorHealth(new SignalStream<ComOrvekConnectivityManagerBiosensorHealth>(
          bus, m_owner, path, interfaceName, this))
    , scaleData(new SignalStream<ComOrvekConnectivityManagerScaleData>(bus, m_owner, path, interfaceName, this))
    , scaleHealth(new SignalStream<ComOrvekConnectivityManagerScaleHealth>(bus, m_owner, path, interfaceName, this))
{
    // Signal to signal: a change seen by the tracker is passed on to the proxy's own listeners
    // with the owner name unchanged.
    connect(m_owner, &ServiceOwnerTracker::ownerChanged, this, &ComOrvekConnectivityManager::serviceOwnerChanged);
}

QString ComOrvekConnectivityManager::serviceOwner() const
{
    return m_owner->owner();
}

bool ComOrvekConnectivityManager::serviceOwnerKnown() const
{
    return m_owner->known();
}

// Shared body of the four pairing calls. Method supplies the member name and signatures at compile
// time; the template is defined here because only this file instantiates it.
template <typename Method>
void ComOrvekConnectivityManager::callBool(const QVariantList &arguments, const QObject *context, BoolCallback done,
                                           int timeoutMs)
{
    static_assert(std::string_view(Method::outSignature) == "b", "the reply is read as one boolean");
    const QString member = QLatin1String(Method::member);
    const QString replySignature = QLatin1String(Method::outSignature);
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, m_path, interfaceName, member);
    call.setArguments(arguments);
    const QString fullName = interfaceName + QLatin1Char('.') + member;
    // The names are captured by value, since this function has returned by the time the reply is
    // handled.
    whenAnswered(m_bus.asyncCall(call, timeoutMs), this, context,
                 [fullName, replySignature, done = std::move(done)](const QDBusMessage &reply) {
                     // Errors come first: their signature describes the error text, and checking
                     // it would hide the real cause behind a signature mismatch.
                     if (reply.type() != QDBusMessage::ReplyMessage) {
                         done(dbusError(fullName, reply));
                         return;
                     }
                     // This guards constFirst() below, which must not be called on an empty list:
                     // a reply without arguments has the signature "" and stops here.
                     if (reply.signature() != replySignature) {
                         done(signatureError(ConnectivityError::Kind::ReplySignature, fullName, replySignature,
                                             reply.signature(), reply.arguments()));
                         return;
                     }
                     // An answer of false is a completed call, not a ConnectivityError; callers
                     // have to tell the two apart.
                     done(reply.arguments().constFirst().toBool());
                 });
}

void ComOrvekConnectivityManager::callPairScale(const QString &deviceId, const QObject *context, BoolCallback done,
                                                int timeoutMs)
{
    // Ties the one-element argument list below to the XML: a changed input signature stops the
    // build instead of sending a wrong message.
    static_assert(std::string_view(Xml::Method::PairScale::inSignature) == "s", "sends the device id, one string");
    callBool<Xml::Method::PairScale>({deviceId}, context, std::move(done), timeoutMs);
}

void ComOrvekConnectivityManager::callPairBiosensor(const QString &deviceId, const QObject *context,
                                                    BoolCallback done, int timeoutMs)
{
    static_assert(std::string_view(Xml::Method::PairBiosensor::inSignature) == "s", "sends the device id, one string");
    callBool<Xml::Method::PairBiosensor>({deviceId}, context, std::move(done), timeoutMs);
}

void ComOrvekConnectivityManager::callUnpairScale(const QObject *context, BoolCallback done, int timeoutMs)
{
    static_assert(std::string_view(Xml::Method::UnpairScale::inSignature).empty(), "sends no argument");
    callBool<Xml::Method::UnpairScale>({}, context, std::move(done), timeoutMs);
}

void ComOrvekConnectivityManager::callUnpairBiosensor(const QObject *context, BoolCallback done, int timeoutMs)
{
    static_assert(std::string_view(Xml::Method::UnpairBiosensor::inSignature).empty(), "sends no argument");
    callBool<Xml::Method::UnpairBiosensor>({}, context, std::move(done), timeoutMs);
}

// Passes on the raw reply, errors included, so the callback must check it, as both getters do
// through propertyValue. No timeout is given, so the bus default applies.
void ComOrvekConnectivityManager::getProperty(const QString &property, const QObject *context,
                                              std::function<void(const QDBusMessage &reply)> done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, m_path,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    // Get takes the interface first and the property second; both are strings, so a swap would
    // still match the signature.
    call << interfaceName << property;
    whenAnswered(m_bus.asyncCall(call), this, context, std::move(done));
}

namespace {

// The value inside a Properties.Get reply, or an error naming the property.
std::variant<QVariant, ConnectivityError> propertyValue(const QString &fullName, const QString &expected,
                                                        const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return dbusError(fullName, reply);
    // Get wraps a property of whatever type in a variant, so the outer signature says nothing
    // about the content; that is checked separately below.
    if (reply.signature() != QLatin1String("v"))
        return signatureError(ConnectivityError::Kind::ReplySignature, fullName, QStringLiteral("v"),
                              reply.signature(), reply.arguments());
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    const QString received = ConnectivityDemarshal::signatureOf(value);
    // For example, if Biosensor arrived as "a(sn)", the error would read: expected signature
    // "a(snsn)", received "a(sn)", with the unwrapped value attached.
    if (received != expected)
        return signatureError(ConnectivityError::Kind::PropertySignature, fullName, expected, received, {value});
    return value;
}

} // namespace

// The value reaches the decoder only after its signature has matched, so the decoder can rely on
// the field layout.
void ComOrvekConnectivityManager::getBiosensor(const QObject *context, BiosensorCallback done)
{
    static_assert(std::string_view(Xml::Property::Biosensor::signature) == "a(snsn)",
                  "read with ConnectivityDemarshal::biosensorRecords into BiosensorRecord");
    const QString property = QLatin1String(Xml::Property::Biosensor::name);
    const QString fullName = interfaceName + QLatin1Char('.') + property;
    getProperty(property, context, [fullName, done = std::move(done)](const QDBusMessage &reply) {
        auto value = propertyValue(fullName, QLatin1String(Xml::Property::Biosensor::signature), reply);
        // get_if gives null when the variant holds the value, which makes the std::get further
        // down certain to succeed.
        if (auto *error = std::get_if<ConnectivityError>(&value)) {
            done(*error);
            return;
        }
        done(ConnectivityDemarshal::biosensorRecords(std::get<QVariant>(value)));
    });
}

void ComOrvekConnectivityManager::getVersion(const QObject *context, TextCallback done)
{
    static_assert(std::string_view(Xml::Property::Version::signature) == "s", "read as text");
    const QString property = QLatin1String(Xml::Property::Version::name);
    const QString fullName = interfaceName + QLatin1Char('.') + property;
    getProperty(property, context, [fullName, done = std::move(done)](const QDBusMessage &reply) {
        auto value = propertyValue(fullName, QLatin1String(Xml::Property::Version::signature), reply);
        if (auto *error = std::get_if<ConnectivityError>(&value)) {
            done(*error);
            return;
        }
        // The string is not handed over raw: done receives whatever boundedText returns for it.
        done(ConnectivityDemarshal::boundedText(std::get<QVariant>(value).toString(), "service version"));
    });
}
