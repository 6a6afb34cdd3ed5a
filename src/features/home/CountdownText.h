#pragma once

#include <QString>

// The protocol countdown box's text: "48h", "5m", "59s", "0s" once the end
// has passed. Hours and minutes are rounded up by one whole unit.
QString countdownText(qint64 protocolDateTimeMs, qint64 nowMs);
