#include "ConnectivityDemarshal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>

namespace ConnectivityDemarshal {

QList<AvailableDevice> availableDevices(const QVariant &value)
{
    QList<AvailableDevice> devices;
    const auto arg = qvariant_cast<QDBusArgument>(value);
    arg.beginArray();
    while (!arg.atEnd()) {
        AvailableDevice device;
        arg.beginStructure();
        arg >> device.deviceName >> device.deviceId;
        arg.endStructure();
        devices.append(device);
    }
    arg.endArray();
    return devices;
}

ScaleReading scaleReading(const QVariant &value)
{
    ScaleReading reading;
    const auto arg = qvariant_cast<QDBusArgument>(value);
    arg.beginStructure();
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
        arg >> record.field1 >> record.field2 >> record.field3 >> record.field4;
        arg.endStructure();
        records.append(record);
    }
    arg.endArray();
    return records;
}

QString signatureOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qvariant_cast<QDBusArgument>(value).currentSignature();
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return QStringLiteral("v");
    const char *sig = QDBusMetaType::typeToSignature(value.metaType());
    return sig ? QString::fromLatin1(sig) : QString();
}

} // namespace ConnectivityDemarshal
