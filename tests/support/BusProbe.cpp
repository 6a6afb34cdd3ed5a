#include "BusProbe.h"

#include "services/connectivity/AvailableDevice.h"
#include "services/connectivity/ScaleReading.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDebug>
#include <QProcess>
#include <QSignalSpy>
#include <QVariantMap>
#include <optional>

// The service's (ss) and (duqbb) as the shell reads them, written for
// signals sent without orvek-cm. QtDBus needs both directions.
static QDBusArgument &operator<<(QDBusArgument &argument, const AvailableDevice &device)
{
    argument.beginStructure();
    // Both fields are strings, so a swapped order would still marshal and show up only as mixed-up
    // values. The reader below has to keep the same order.
    argument << device.deviceName << device.deviceId;
    argument.endStructure();
    return argument;
}

static const QDBusArgument &operator>>(const QDBusArgument &argument, AvailableDevice &device)
{
    argument.beginStructure();
    argument >> device.deviceName >> device.deviceId;
    argument.endStructure();
    return argument;
}

static QDBusArgument &operator<<(QDBusArgument &argument, const ScaleReading &reading)
{
    argument.beginStructure();
    // The signature follows from the C++ types of the fields: a double, a 32-bit and a 16-bit
    // unsigned number and two booleans give (duqbb). Changing a type in ScaleReading changes what
    // goes out on the bus.
    argument << reading.weight << reading.unit << reading.contactCode << reading.inProgress << reading.complete;
    argument.endStructure();
    return argument;
}

static const QDBusArgument &operator>>(const QDBusArgument &argument, ScaleReading &reading)
{
    argument.beginStructure();
    argument >> reading.weight >> reading.unit >> reading.contactCode >> reading.inProgress >> reading.complete;
    argument.endStructure();
    return argument;
}

// Lets QVariant carry the two structs. The macro specialises a Qt template, so it has to stand at
// global scope, outside the namespace below.
Q_DECLARE_METATYPE(AvailableDevice)
Q_DECLARE_METATYPE(ScaleReading)

namespace BusProbe {

namespace {

// Generous: a loaded machine may take seconds to schedule the stand-in.
constexpr int callTimeoutMs = 60000;

const QString cmService = QStringLiteral("com.Orvek.Connectivity.Manager");
const QString cmPath = QStringLiteral("/com/Orvek/Connectivity/Manager");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

QDBusMessage callAndWait(const QDBusMessage &call)
{
    QDBusPendingCallWatcher watcher(QDBusConnection::systemBus().asyncCall(call, callTimeoutMs));
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    // A call that has already completed must not wait for a signal. On timeout the empty message
    // has type InvalidMessage, so callers that compare with ReplyMessage see a failure.
    if (!watcher.isFinished() && !finished.wait(callTimeoutMs))
        return {};
    return watcher.reply();
}

QDBusMessage busCall(const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"), interface, method);
    call.setArguments(arguments);
    return callAndWait(call);
}

// A method of the stand-in's control interface; true when it answered.
bool control(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(cmService, cmPath, mockInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = callAndWait(call);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    qWarning().noquote() << "orvek-cm" << method << "failed:" << reply.errorName() << reply.errorMessage();
    return false;
}

// A whole number as orvek-cm reads one (decimal, or 0x for hex).
std::optional<quint32> number(const QString &word)
{
    // The base is given explicitly, so "010" is ten and not octal eight. "0x1F" gives 31, while
    // "0x" alone or 4294967296, one past the 32-bit range, gives nothing.
    bool ok = false;
    const quint32 value = word.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? word.mid(2).toUInt(&ok, 16)
                                                                                     : word.toUInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<bool> flag(const QString &word)
{
    // Case does not matter. A word such as "yes" gives nothing instead of false, which lets the
    // caller tell a bad word from a real false.
    const QString w = word.toLower();
    if (w == QLatin1String("true") || w == QLatin1String("1"))
        return true;
    if (w == QLatin1String("false") || w == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// The body of one of the service's signals from orvek-cm's words, with the
// signature the interface gives it; nothing when the words do not fit.
std::optional<std::pair<QString, QVariant>> signalBody(const QString &member, const QStringList &words)
{
    if (member == QLatin1String("ScaleHealth") || member == QLatin1String("BiosensorHealth")) {
        const auto code = words.size() == 1 ? number(words[0]) : std::nullopt;
        if (!code)
            return std::nullopt;
        return std::pair { QStringLiteral("u"), QVariant::fromValue(*code) };
    }
    if (member == QLatin1String("AvailableScales") || member == QLatin1String("AvailableBiosensors")) {
        QList<AvailableDevice> devices;
        for (const QString &word : words) {
            // Only the first '=' separates name and id: "A=b=c" becomes name "A" with id "b=c",
            // and a word without '=' gets an empty id. With no words at all the list stays empty,
            // which is still a valid body.
            const qsizetype at = word.indexOf(QLatin1Char('='));
            devices.append(at < 0 ? AvailableDevice { word, QString() } : AvailableDevice { word.left(at), word.mid(at + 1) });
        }
        return std::pair { QStringLiteral("a(ss)"), QVariant::fromValue(devices) };
    }
    if (member == QLatin1String("ScaleData") && words.size() == 5) {
        bool weightOk = false;
        const double weight = words[0].toDouble(&weightOk);
        const auto unit = number(words[1]);
        const auto contact = number(words[2]);
        const auto inProgress = flag(words[3]);
        const auto complete = flag(words[4]);
        // The contact code travels as 16 bits. Without the range check the cast below would wrap,
        // and 65536 would be sent as 0.
        if (!weightOk || !unit || !contact || *contact > 0xFFFF || !inProgress || !complete)
            return std::nullopt;
        return std::pair { QStringLiteral("(duqbb)"),
                           QVariant::fromValue(ScaleReading { weight, *unit, quint16(*contact), *inProgress, *complete }) };
    }
    // Unknown members end here, and so does ScaleData with any other number of words than five.
    return std::nullopt;
}

// The commands sent without orvek-cm; nothing for the others (and for words
// orvek-cm would refuse, so that it says why).
std::optional<bool> direct(const QStringList &arguments)
{
    // QtDBus can marshal these types only once they are registered, the list separately from its
    // element. The static initialiser does this once, on the first call and before any signal body
    // is built.
    static const bool registered = [] {
        qDBusRegisterMetaType<AvailableDevice>();
        qDBusRegisterMetaType<QList<AvailableDevice>>();
        qDBusRegisterMetaType<ScaleReading>();
        return true;
    }();
    Q_UNUSED(registered);
    static const QStringList modes { "true", "false", "string", "error", "never" };

    if (arguments.isEmpty())
        return std::nullopt;
    const QString &command = arguments[0];
    if (command == QLatin1String("reset") && arguments.size() == 1)
        return control(QStringLiteral("ResetState"), {});
    if (command == QLatin1String("release") && arguments.size() == 2)
        return control(QStringLiteral("Release"), { arguments[1] });
    if (command == QLatin1String("reply") && arguments.size() >= 3 && modes.contains(arguments[2])) {
        quint32 delayMs = 0;
        quint32 times = 0;
        bool held = false;
        for (qsizetype i = 3; i < arguments.size(); ++i) {
            const QString &option = arguments[i];
            if (option == QLatin1String("--held")) {
                held = true;
                continue;
            }
            // The increment consumes the option's value, so "--delay-ms 250 --times 2" takes two
            // rounds of the loop. A missing or malformed value, like an unknown option, ends in
            // the last branch and leaves the whole command to the tool.
            const auto value = i + 1 < arguments.size() ? number(arguments[++i]) : std::nullopt;
            if (option == QLatin1String("--delay-ms") && value)
                delayMs = *value;
            else if (option == QLatin1String("--times") && value)
                times = *value;
            else
                return std::nullopt;
        }
        // A held reply cannot be combined with a delay or with "never". An explicit "--delay-ms 0"
        // passes, as it equals the default.
        if (held && (delayMs != 0 || arguments[2] == QLatin1String("never")))
            return std::nullopt;
        if (held)
            return control(QStringLiteral("SetReplyHeld"), { arguments[1], arguments[2], QVariant::fromValue(times) });
        // Wrapping the quint32 values keeps them unsigned 32-bit on the bus.
        return control(QStringLiteral("SetReplyCounted"), { arguments[1], arguments[2], QVariant::fromValue(delayMs),
                                                            QVariant::fromValue(times) });
    }
    if (command == QLatin1String("emit") && arguments.size() >= 2) {
        const QStringList words = arguments.mid(2);
        for (const QString &word : words)
            if (word.startsWith(QLatin1String("--")))
                return std::nullopt; // other signatures, paths and senders: orvek-cm's business
        const auto body = signalBody(arguments[1], words);
        if (!body)
            return std::nullopt;
        // The service name also serves as the interface name. The argument list has exactly one
        // element, because each of these bodies is a single D-Bus value: even the five words of
        // ScaleData form one struct.
        return control(QStringLiteral("EmitSignalDetailed"),
                       { cmService, arguments[1], body->first, QVariantList { body->second },
                         QVariantMap { { QStringLiteral("path"), cmPath } } });
    }
    return std::nullopt;
}

} // namespace

bool cm(const QStringList &arguments, QString *output)
{
    // Only an empty optional leads on to the tool. A false from direct() means the call was tried
    // and failed, and is returned as it is.
    if (const std::optional<bool> done = direct(arguments)) {
        if (output)
            output->clear();
        return *done;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(ORVEK_CM), arguments);
    if (!finished.wait(callTimeoutMs))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    // The exit code means something only after a normal exit, so a crash has to be ruled out as
    // well.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

int matchRules()
{
    // baseService() is the connection's unique name, so only the rules of this process's shared
    // system bus connection are counted.
    const QDBusMessage reply = busCall(QStringLiteral("org.freedesktop.DBus.Debug.Stats"),
                                       QStringLiteral("GetConnectionStats"),
                                       {QDBusConnection::systemBus().baseService()});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return -1;
    const auto stats = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    // Without the key, toInt() would give 0, which reads as "no rules"; -1 keeps the failure
    // apart.
    return stats.contains(QStringLiteral("MatchRules")) ? stats.value(QStringLiteral("MatchRules")).toInt() : -1;
}

bool roundTrip()
{
    // The bus delivers messages to a connection in order, so signals it routed here before this
    // reply have arrived by the time the reply has.
    const bool ok = busCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"), {}).type()
        == QDBusMessage::ReplyMessage;
    // The second pass picks up events that handlers queued during the first.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return ok;
}

} // namespace BusProbe
