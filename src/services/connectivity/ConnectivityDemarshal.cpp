/*
 * Decodes D-Bus arguments into plain structs. QtDBus delivers arrays and structs it has no
 * registered type for as a QDBusArgument, a cursor that has to be read in wire order, with each
 * begin matched by its end. Device names and ids pass through boundedText() on their way into the
 * list, and signatureOf() tells which D-Bus type a value has.
 */
#include "ConnectivityDemarshal.h"

#include "core/Diagnostics.h"
#include "core/OutsideText.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>

namespace ConnectivityDemarshal {

QString boundedText(const QString &text, const char *what)
{
    // The limit itself still fits: 256 characters pass unchanged, 257 are cut.
    if (text.size() <= OutsideText::maxLength)
        return text;
    const QString bounded = OutsideText::cut(text);
    // The length only: the text itself may be anything.
    diagnostic(QStringLiteral("%1 cut from %2 to %3 characters")
                   .arg(QLatin1String(what))
                   .arg(text.size())
                   .arg(bounded.size()));
    return bounded;
}

QList<AvailableDevice> availableDevices(const QVariant &value)
{
    QList<AvailableDevice> devices;
    const auto arg = qvariant_cast<QDBusArgument>(value);
    arg.beginArray();
    while (!arg.atEnd()) {
        // Tested before an entry is read, so exactly 10000 devices end the loop through atEnd()
        // without a diagnostic, and the 10001st triggers the cut.
        if (devices.size() == maxDevices) {
            // The rest is not read at all; the array is still closed, which
            // frees its reader and the message it holds.
            diagnostic(QStringLiteral("device list cut at %1 devices; the rest left out").arg(maxDevices));
            break;
        }
        QString name;
        QString id;
        arg.beginStructure();
        arg >> name >> id;
        arg.endStructure();
        devices.append({ boundedText(name, "device name"), boundedText(id, "device id") });
    }
    arg.endArray();
    return devices;
}

ScaleReading scaleReading(const QVariant &value)
{
    ScaleReading reading;
    const auto arg = qvariant_cast<QDBusArgument>(value);
    arg.beginStructure();
    // The type of each field selects what is read, so fields and their order must stay in step
    // with "(duqbb)".
    arg >> reading.weight >> reading.unit >> reading.contactCode >> reading.inProgress >> reading.complete;
    arg.endStructure();
    return reading;
}

QList<BiosensorRecord> biosensorRecords(const QVariant &value)
{
    QList<BiosensorRecord> records;
    const auto arg = qvariant_cast<QDBusArgument>(value);
    arg.beginArray();
    while (!arg.atEnd()) {
        BiosensorRecord record;
        arg.beginStructure();
        // Same rule here: the order follows "(snsn)".
        arg >> record.field1 >> record.field2 >> record.field3 >> record.field4;
        arg.endStructure();
        records.append(record);
    }
    arg.endArray();
    return records;
}

QString signatureOf(const QVariant &value)
{
    // A value still in wire form reports its own signature.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qvariant_cast<QDBusArgument>(value).currentSignature();
    // The wrapper counts as "v", whatever it contains.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return QStringLiteral("v");
    // Null for a type QtDBus has no signature for, hence the test below.
    const char *sig = QDBusMetaType::typeToSignature(value.metaType());
    return sig ? QString::fromLatin1(sig) : QString();
}

} // namespace ConnectivityDemarshal
