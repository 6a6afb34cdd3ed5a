#pragma once

#include "AvailableDevice.h"
#include "BiosensorRecord.h"
#include "ScaleReading.h"

#include <QList>
#include <QVariant>

// Values of the connectivity manager's signatures, read from what QtDBus
// delivers. Callers have checked the signature first.
namespace ConnectivityDemarshal {

QList<AvailableDevice> availableDevices(const QVariant &value);    // "a(ss)"
ScaleReading scaleReading(const QVariant &value);                  // "(duqbb)"
QList<BiosensorRecord> biosensorRecords(const QVariant &value);    // "a(snsn)"
// The D-Bus signature of a received value ("" when it has none).
QString signatureOf(const QVariant &value);

} // namespace ConnectivityDemarshal
