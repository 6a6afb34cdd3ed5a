// The connectivity manager's signals from raw message bytes. libdbus checks
// the bytes as the receiving end of a connection does; a signal it accepts
// goes over a real peer-to-peer connection into QtDBus, and the shell's typed
// signals read what QtDBus delivers, after the signature check the streams
// make. Properties: a reader runs only on its own signature; what it returns
// is what libdbus reads from the same bytes; a property value's signature is
// reported as sent.
//
// Input: a whole message as it comes off the socket (it starts with its byte
// order mark, 'l' or 'B'); or, so that the fuzzer reaches more bodies than it
// would by mutating headers, a signal of the service whose header is made
// here: one byte choosing the member, the signature up to a NUL, the body.
#include "FuzzCheck.h"
#include "core/OutsideText.h"
#include "services/connectivity/BiosensorStatus.h"
#include "services/connectivity/ComOrvekConnectivityManager.h"
#include "services/connectivity/ConnectivityDemarshal.h"
#include "services/connectivity/ScaleStatus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>

#include <dbus/dbus.h>

#include <cmath>
#include <cstdint>

namespace {

const QString kSyncInterface = QStringLiteral("org.orvek.FuzzSync");

// Little-endian D-Bus marshalling, enough for a header.
class Marshaller
{
public:
    QByteArray bytes;

    void align(int n)
    {
        while (bytes.size() % n)
            bytes.append('\0');
    }
    void byte(char value) { bytes.append(value); }
    void uint32(quint32 value)
    {
        align(4);
        for (int i = 0; i < 4; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    }
    void string(const QByteArray &text)
    {
        uint32(quint32(text.size()));
        bytes.append(text);
        bytes.append('\0');
    }
    void signature(const QByteArray &text)
    {
        byte(char(text.size()));
        bytes.append(text);
        bytes.append('\0');
    }
    // One (yv) header field holding a string, object path or signature.
    void field(char code, char type, const QByteArray &value)
    {
        align(8);
        byte(code);
        signature(QByteArray(1, type));
        if (type == 'g')
            signature(value);
        else
            string(value);
    }
};

// The message bytes of a made-up signal of the service (see the top).
QByteArray madeUpSignal(const uint8_t *data, size_t size)
{
    static const char *const members[] = {"ScaleHealth", "BiosensorHealth", "ScaleData", "AvailableScales",
                                          "AvailableBiosensors", "Biosensor", "Version", "Other"};
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const char *member = members[uchar(input.at(0)) % std::size(members)];
    qsizetype end = input.indexOf('\0', 1);
    if (end < 0)
        end = input.size();
    const QByteArray signature = input.mid(1, qMin<qsizetype>(end - 1, 255));
    const QByteArray body = input.mid(end + 1);

    Marshaller fields;
    fields.bytes = QByteArray(16, '\0'); // the fixed part, written below
    fields.field(1, 'o', ComOrvekConnectivityManager::defaultPath.toUtf8());
    fields.field(2, 's', ComOrvekConnectivityManager::interfaceName.toUtf8());
    fields.field(3, 's', member);
    fields.field(7, 's', ":1.42");
    if (!signature.isEmpty())
        fields.field(8, 'g', signature);
    const quint32 fieldsLength = quint32(fields.bytes.size() - 16);
    fields.align(8);

    Marshaller fixed;
    fixed.bytes = QByteArray("l\x04\x00\x01", 4); // little-endian signal, version 1
    fixed.uint32(quint32(body.size()));
    fixed.uint32(1); // serial
    fixed.uint32(fieldsLength);
    return fixed.bytes + fields.bytes.mid(16) + body;
}

// What the server end of the connection receives.
class Inbox : public QObject
{
    Q_OBJECT
public:
    QList<QDBusMessage> messages;
    // Number of the last sync signal through.
    quint32 synced = 0;

public Q_SLOTS:
    void take(const QDBusMessage &message) { messages << message; }
    void sync(const QDBusMessage &message) { synced = message.arguments().value(0).toUInt(); }
};

QDBusServer *server = nullptr;
Inbox *inbox = nullptr;
DBusConnection *client = nullptr;
quint32 syncsSent = 0;

// Sends a numbered sync signal; once it is through, so is everything before.
quint32 sendSync()
{
    DBusMessage *sync = dbus_message_new_signal("/", "org.orvek.FuzzSync", "Done");
    const dbus_uint32_t number = ++syncsSent;
    dbus_message_append_args(sync, DBUS_TYPE_UINT32, &number, DBUS_TYPE_INVALID);
    dbus_connection_send(client, sync, nullptr);
    dbus_message_unref(sync);
    dbus_connection_flush(client);
    return number;
}

void waitForSync(quint32 number)
{
    const QDeadlineTimer deadline(10000);
    while (inbox->synced != number) {
        FUZZ_CHECK(!deadline.hasExpired(), "the peer connection delivers");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

// --- what libdbus reads from the same message ---

QString text(DBusMessageIter *it)
{
    const char *value = nullptr;
    dbus_message_iter_get_basic(it, &value);
    return QString::fromUtf8(value);
}

template <typename T>
T basic(DBusMessageIter *it)
{
    T value{};
    dbus_message_iter_get_basic(it, &value);
    return value;
}

// What the client keeps of the devices sent: the first maxDevices, each text
// cut to OutsideText::maxLength.
QList<AvailableDevice> devicesSent(DBusMessage *message)
{
    QList<AvailableDevice> devices;
    DBusMessageIter args, array, entry;
    dbus_message_iter_init(message, &args);
    dbus_message_iter_recurse(&args, &array);
    while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT
           && devices.size() < ConnectivityDemarshal::maxDevices) {
        dbus_message_iter_recurse(&array, &entry);
        AvailableDevice device;
        device.deviceName = OutsideText::cut(text(&entry));
        dbus_message_iter_next(&entry);
        device.deviceId = OutsideText::cut(text(&entry));
        devices << device;
        dbus_message_iter_next(&array);
    }
    return devices;
}

ScaleReading readingSent(DBusMessage *message)
{
    ScaleReading reading;
    DBusMessageIter args, fields;
    dbus_message_iter_init(message, &args);
    dbus_message_iter_recurse(&args, &fields);
    reading.weight = basic<double>(&fields);
    dbus_message_iter_next(&fields);
    reading.unit = basic<dbus_uint32_t>(&fields);
    dbus_message_iter_next(&fields);
    reading.contactCode = basic<dbus_uint16_t>(&fields);
    dbus_message_iter_next(&fields);
    reading.inProgress = basic<dbus_bool_t>(&fields);
    dbus_message_iter_next(&fields);
    reading.complete = basic<dbus_bool_t>(&fields);
    return reading;
}

quint32 codeSent(DBusMessage *message)
{
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    return basic<dbus_uint32_t>(&args);
}

// The value inside the first argument, a variant.
void variantSent(DBusMessage *message, DBusMessageIter *inner)
{
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    dbus_message_iter_recurse(&args, inner);
}

QString signatureSent(DBusMessageIter *value)
{
    char *signature = dbus_message_iter_get_signature(value);
    const QString result = QString::fromUtf8(signature);
    dbus_free(signature);
    return result;
}

QList<BiosensorRecord> recordsSent(DBusMessageIter *value)
{
    QList<BiosensorRecord> records;
    DBusMessageIter array, entry;
    dbus_message_iter_recurse(value, &array);
    while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
        dbus_message_iter_recurse(&array, &entry);
        BiosensorRecord record;
        record.field1 = text(&entry);
        dbus_message_iter_next(&entry);
        record.field2 = basic<dbus_int16_t>(&entry);
        dbus_message_iter_next(&entry);
        record.field3 = text(&entry);
        dbus_message_iter_next(&entry);
        record.field4 = basic<dbus_int16_t>(&entry);
        records << record;
        dbus_message_iter_next(&array);
    }
    return records;
}

bool sameWeight(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// --- the shell's side ---

template <typename Signal>
bool hasSignature(const QDBusMessage &message)
{
    // The streams' check before anything is demarshalled.
    return message.member() == QLatin1String(Signal::memberName)
        && message.signature() == QLatin1String(Signal::expectedSignature);
}

void checkDelivered(const QDBusMessage &received, DBusMessage *sent)
{
    FUZZ_CHECK(received.member() == QString::fromUtf8(dbus_message_get_member(sent)), "the member as sent");
    FUZZ_CHECK(received.signature() == QString::fromUtf8(dbus_message_get_signature(sent)), "the signature as sent");

    if (hasSignature<ComOrvekConnectivityManagerScaleData>(received)) {
        const ScaleReading reading = ComOrvekConnectivityManagerScaleData(received).body();
        const ScaleReading expected = readingSent(sent);
        FUZZ_CHECK(sameWeight(reading.weight, expected.weight), "ScaleData: the weight as sent");
        FUZZ_CHECK(reading.unit == expected.unit && reading.contactCode == expected.contactCode
                       && reading.inProgress == expected.inProgress && reading.complete == expected.complete,
                   "ScaleData: the fields as sent");
    } else if (hasSignature<ComOrvekConnectivityManagerAvailableScales>(received)) {
        FUZZ_CHECK(ComOrvekConnectivityManagerAvailableScales(received).body() == devicesSent(sent),
                   "AvailableScales: the devices as sent, in order");
    } else if (hasSignature<ComOrvekConnectivityManagerAvailableBiosensors>(received)) {
        FUZZ_CHECK(ComOrvekConnectivityManagerAvailableBiosensors(received).body() == devicesSent(sent),
                   "AvailableBiosensors: the devices as sent, in order");
    } else if (hasSignature<ComOrvekConnectivityManagerScaleHealth>(received)) {
        const quint32 code = ComOrvekConnectivityManagerScaleHealth(received).body();
        FUZZ_CHECK(code == codeSent(sent), "ScaleHealth: the code as sent");
        const auto status = scaleStatusFromCode(code);
        FUZZ_CHECK(status ? quint32(*status) == code : code >= quint32(scaleStatusCount), "a scale status in range");
    } else if (hasSignature<ComOrvekConnectivityManagerBiosensorHealth>(received)) {
        const quint32 code = ComOrvekConnectivityManagerBiosensorHealth(received).body();
        FUZZ_CHECK(code == codeSent(sent), "BiosensorHealth: the code as sent");
        const auto status = biosensorStatusFromCode(code);
        FUZZ_CHECK(status ? quint32(*status) == code : code >= quint32(biosensorStatusCount),
                   "a biosensor status in range");
    } else if (received.signature() == QLatin1String("v")) {
        // As the Biosensor and Version properties are read from a Get reply.
        const QVariant value = qvariant_cast<QDBusVariant>(received.arguments().value(0)).variant();
        DBusMessageIter inner;
        variantSent(sent, &inner);
        const QString signature = ConnectivityDemarshal::signatureOf(value);
        FUZZ_CHECK(signature == signatureSent(&inner), "a value's signature as sent");
        if (signature == QLatin1String("a(snsn)"))
            FUZZ_CHECK(ConnectivityDemarshal::biosensorRecords(value) == recordsSent(&inner),
                       "Biosensor: the records as sent, in order");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_connectivity_signal";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    inbox = new Inbox;

    server = new QDBusServer(QStringLiteral("unix:tmpdir=") + QDir::tempPath());
    FUZZ_CHECK(server->isConnected(), "a peer-to-peer server listens");
    QObject::connect(server, &QDBusServer::newConnection, [](const QDBusConnection &connection) {
        QDBusConnection peer(connection);
        peer.connect(QString(), QString(), ComOrvekConnectivityManager::interfaceName, QString(), inbox,
                     SLOT(take(QDBusMessage)));
        peer.connect(QString(), QString(), kSyncInterface, QStringLiteral("Done"), inbox, SLOT(sync(QDBusMessage)));
    });

    DBusError error;
    dbus_error_init(&error);
    client = dbus_connection_open_private(server->address().toUtf8().constData(), &error);
    FUZZ_CHECK(client, "the client end connects");
    // Sync signals sent before the server end listens are lost: repeat.
    const QDeadlineTimer deadline(10000);
    while (inbox->synced == 0) {
        FUZZ_CHECK(!deadline.hasExpired(), "the peer connection comes up");
        sendSync();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    waitForSync(sendSync());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = data[0] == 'l' || data[0] == 'B'
        ? QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))
        : madeUpSignal(data, size);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage *sent = dbus_message_demarshal(bytes.constData(), int(bytes.size()), &error);
    if (!sent) {
        dbus_error_free(&error);
        return 0;
    }
    if (dbus_message_get_type(sent) != DBUS_MESSAGE_TYPE_SIGNAL) {
        dbus_message_unref(sent);
        return 0;
    }

    inbox->messages.clear();
    dbus_connection_send(client, sent, nullptr);
    waitForSync(sendSync());

    for (const QDBusMessage &received : std::as_const(inbox->messages))
        checkDelivered(received, sent);
    dbus_message_unref(sent);
    return 0;
}

#include "fuzz_connectivity_signal.moc"
