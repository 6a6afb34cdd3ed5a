#pragma once

#include "AvailableDevice.h"
#include "BiosensorRecord.h"
#include "ScaleReading.h"

#include <QList>
#include <QVariant>

// Values of the connectivity manager's signatures, read from what QtDBus
// delivers. Callers have checked the signature first.
//
// What a peer sends is bounded here, before any model or view sees it: each
// text to OutsideText::maxLength (256) characters, a device list to
// maxDevices entries. Each cut is one diagnostic line.
namespace ConnectivityDemarshal {

// A hub sees a handful of devices; ten thousand still make a list the
// pairing page scrolls without a stall.
constexpr qsizetype maxDevices = 10000;

// `text` cut to OutsideText::maxLength, with a diagnostic line naming
// `what` when it was longer.
QString boundedText(const QString &text, const char *what);

QList<AvailableDevice> availableDevices(const QVariant &value);    // "a(ss)"
ScaleReading scaleReading(const QVariant &value);                  // "(duqbb)"
QList<BiosensorRecord> biosensorRecords(const QVariant &value);    // "a(snsn)"
// The D-Bus signature of a received value ("" when it has none).
QString signatureOf(const QVariant &value);

} // namespace ConnectivityDemarshal
