// The connectivity manager's interface is written once, in
// com.Orvek.Connectivity.Manager.xml. The client's generated constants, its
// streams, the stand-in's introspection and the signals the stand-in sends
// must all say what the file says.
#include "services/connectivity/ComOrvekConnectivityManager.h"
#include "services/connectivity/ConnectivityInterface.h"
#include "support/BusProbe.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

using BusProbe::cm;

namespace {

QString latin1(const char *text)
{
    return QLatin1String(text);
}

// The three line builders serve the XML side, the generated constants, the streams and the
// received messages alike, so two descriptions agree exactly when their text does. The kind must
// stay the first word, followed by a space, because ofKinds() selects on it.
QString signalLine(const QString &member, const QString &signature)
{
    return QStringLiteral("signal %1 %2").arg(member, signature);
}

QString methodLine(const QString &member, const QString &in, const QString &out)
{
    return QStringLiteral("method %1(%2) -> %3").arg(member, in, out);
}

QString propertyLine(const QString &name, const QString &signature)
{
    return QStringLiteral("property %1 %2").arg(name, signature);
}

// One interface of introspection XML as one line per member, sorted, e.g.
// "signal ScaleData (duqbb)", "method PairScale(s) -> b", "property Version s".
QStringList membersOf(const QByteArray &introspection, const QString &interface)
{
    // The result is built in document order and sorted at the end; only elements between the start
    // and end of the wanted interface contribute.
    QStringList members;
    QXmlStreamReader xml(introspection);
    bool inside = false;
    // These outlive one pass of the loop: a member's name and its arguments come from separate
    // elements, and the line can be written only once the member closes.
    QString kind, name, in, out;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView element = xml.name();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            // A missing attribute reads as an empty string, so an argument without a direction is
            // simply not "out".
            const auto attribute = [&attributes](const char *key) {
                return attributes.value(QLatin1String(key)).toString();
            };
            if (element == u"interface") {
                // Set anew at each interface element, so other interfaces in the same
                // introspection, such as the standard D-Bus ones, are skipped.
                inside = attribute("name") == interface;
            } else if (!inside) {
                continue;
            } else if (element == u"method" || element == u"signal") {
                kind = element.toString();
                name = attribute("name");
                // Without clearing, the types of the previous member would run into this one's
                // signature.
                in.clear();
                out.clear();
            } else if (element == u"arg") {
                // A method's arguments are "in" unless marked "out"; a signal's are all sent.
                const bool isIn = kind == u"method" && attribute("direction") != u"out";
                (isIn ? in : out) += attribute("type");
            } else if (element == u"property") {
                // A property carries its type as an attribute, so its line is complete at the
                // start tag. Its access mode is not part of the line and is therefore not
                // compared.
                members << propertyLine(attribute("name"), attribute("type"));
            }
        } else if (xml.isEndElement() && inside) {
            // Methods and signals are written at their end tag, after all their arguments.
            // PairScale with an "in" argument s and an "out" argument b has in = "s" and out = "b"
            // by now, giving "method PairScale(s) -> b".
            if (element == u"interface")
                inside = false;
            else if (element == u"method")
                members << methodLine(name, in, out);
            else if (element == u"signal")
                members << signalLine(name, out);
        }
    }
    if (xml.hasError())
        members << QStringLiteral("XML error: ") + xml.errorString();
    // Sorting makes the comparison independent of the order in which members are declared.
    members.sort();
    return members;
}

// Keeps the lines whose first word is one of the kinds, in their existing order, so a sorted list
// stays sorted.
QStringList ofKinds(const QStringList &members, const QStringList &kinds)
{
    QStringList chosen;
    for (const QString &member : members)
        if (kinds.contains(member.section(QLatin1Char(' '), 0, 0)))
            chosen << member;
    return chosen;
}

// ConnectivityInterface.h's lists, in the same form.
QStringList generatedMembers()
{
    QStringList members;
    for (const auto &signal : ConnectivityInterface::allSignals)
        members << signalLine(latin1(signal.member), latin1(signal.signature));
    for (const auto &method : ConnectivityInterface::allMethods)
        members << methodLine(latin1(method.member), latin1(method.inSignature), latin1(method.outSignature));
    for (const auto &property : ConnectivityInterface::allProperties)
        members << propertyLine(latin1(property.name), latin1(property.signature));
    members.sort();
    return members;
}

// What the proxy's streams listen for.
QStringList clientStreams()
{
    // No signal has to arrive here: each stream is asked for the member name and signature it
    // holds.
    ComOrvekConnectivityManager proxy(QDBusConnection::systemBus(), ComOrvekConnectivityManager::defaultPath);
    QStringList members;
    // The list is written by hand. A signal added to the XML needs its stream added here too, or
    // the "client streams" row fails.
    for (const SignalStreamBase *stream : std::initializer_list<const SignalStreamBase *>{
             proxy.availableBiosensors, proxy.availableScales, proxy.biosensorHealth, proxy.scaleData,
             proxy.scaleHealth})
        members << signalLine(stream->member(), stream->expectedSignature());
    members.sort();
    return members;
}

QByteArray standInIntrospection()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        ComOrvekConnectivityManager::serviceName, ComOrvekConnectivityManager::defaultPath,
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // Blocks for up to 20 seconds. A reply without arguments turns into empty text, which
    // describes no members and so cannot match the file.
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 20000);
    return reply.arguments().value(0).toString().toUtf8();
}

// The signals of the service that reach it, in order.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    // Filled while the event loop runs, so a test has to wait for it rather than read it straight
    // after sending.
    QList<QDBusMessage> messages;

public Q_SLOTS:
    // Taking the whole QDBusMessage lets Qt deliver a signal whatever its arguments are, and keeps
    // the signature for checking.
    void take(const QDBusMessage &message) { messages << message; }
};

} // namespace

// The XML is parsed once into m_xml, which every test then uses as the expected side. One test
// compares static descriptions with it, the other compares signals actually received from the bus.
class InterfaceXmlTest : public QObject
{
    Q_OBJECT

    QStringList m_xml; // the file's members

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh, never on the machine's system bus");
        // The path is a macro that the build must define as a string literal.
        QFile file(QStringLiteral(ORVEK_CONNECTIVITY_XML));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // Read with the client's interface name: a different name in the
        // file leaves nothing to compare with.
        m_xml = membersOf(file.readAll(), ComOrvekConnectivityManager::interfaceName);
        // Each kind must occur at least once; otherwise an empty expectation could equal an empty
        // description and the comparison would pass without checking anything.
        for (const char *kind : {"signal", "method", "property"})
            QVERIFY2(!ofKinds(m_xml, {kind}).isEmpty(), kind);
    }

    // Qt Test runs this before every data row, so no row starts from what an earlier command left
    // behind.
    void init() { QVERIFY(cm({"reset"})); }

    void followsTheXml_data()
    {
        QTest::addColumn<QString>("source");
        // The kinds of member the source shows.
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("generated constants") << "generated" << QStringList{"signal", "method", "property"};
        QTest::newRow("client streams") << "streams" << QStringList{"signal"};
        QTest::newRow("stand-in introspection") << "stand-in" << QStringList{"signal", "method", "property"};
    }

    void followsTheXml()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, kinds);
        QStringList described;
        if (source == "generated")
            described = generatedMembers();
        else if (source == "streams")
            described = clientStreams();
        else
            described = membersOf(standInIntrospection(), ComOrvekConnectivityManager::interfaceName);
        // The file's members are narrowed to the kinds the source can show; the streams know only
        // signals, and would otherwise be missing every method and property.
        QCOMPARE(described, ofKinds(m_xml, kinds));
    }

    void standInSendsTheXmlSignatures_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("members"); // what it sends, in order
        QTest::newRow("announce") << QStringList{"announce"}
                                  << QStringList{"AvailableScales", "AvailableBiosensors"};
        QTest::newRow("advertise") << QStringList{"advertise", "biosensors", "--count", "3"}
                                   << QStringList{"AvailableBiosensors"};
        QTest::newRow("scale health") << QStringList{"health", "scale", "5"} << QStringList{"ScaleHealth"};
        QTest::newRow("biosensor health") << QStringList{"health", "biosensor", "8"}
                                          << QStringList{"BiosensorHealth"};
        // The + operators bind before <<, so this is one list of seven: ScaleHealth, five
        // ScaleData, ScaleHealth.
        QTest::newRow("scale session") << QStringList{"scale-session", "--step-ms", "20"}
                                       << QStringList{"ScaleHealth"} + QStringList(5, QStringLiteral("ScaleData"))
                                              + QStringList{"ScaleHealth"};
        // 100 signals a second for 0.05 seconds makes the five expected.
        QTest::newRow("flood") << QStringList{"flood", "BiosensorHealth", "--code", "1,4", "--rate", "100",
                                              "--seconds", "0.05", "--wait"}
                               << QStringList(5, QStringLiteral("BiosensorHealth"));
    }

    // Every way the stand-in has of sending a signal uses the file's signature.
    void standInSendsTheXmlSignatures()
    {
        QFETCH(QStringList, command);
        QFETCH(QStringList, members);
        // Matched without a signature, so that a wrong one arrives too.
        SignalLog log;
        // The empty service name accepts any sender, and every signal is subscribed to, so an
        // unexpected member is logged as well.
        for (const auto &signal : ConnectivityInterface::allSignals)
            QVERIFY(QDBusConnection::systemBus().connect(
                QString(), ComOrvekConnectivityManager::defaultPath, ComOrvekConnectivityManager::interfaceName,
                latin1(signal.member), &log, SLOT(take(QDBusMessage))));
        // Has to stand between subscribing and sending: a signal sent before the bus knows the
        // subscriptions would never be logged.
        QVERIFY(BusProbe::roundTrip());

        QVERIFY(cm(command));
        // Runs the event loop until the count matches, and fails if it does not within 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(log.messages.size(), members.size(), 20000);
        // The wait above ends as soon as the count is reached; this gives surplus signals a chance
        // to arrive, and they then break the final comparison.
        QVERIFY(BusProbe::roundTrip());
        QStringList sent;
        for (const QDBusMessage &message : std::as_const(log.messages)) {
            // The message's signature joins the types of all its arguments, just as membersOf()
            // joins a signal's arg types.
            const QString line = signalLine(message.member(), message.signature());
            QVERIFY2(m_xml.contains(line), qPrintable(line + QStringLiteral(": not what the XML says")));
            sent << message.member();
        }
        // The loop checked each signal by itself; this checks number and order.
        QCOMPARE(sent, members);
    }
};

QTEST_GUILESS_MAIN(InterfaceXmlTest)
#include "InterfaceXmlTest.moc"
