/*
 * Picks the largest unit above zero among hours, minutes and seconds, folding days into hours.
 */
#include "CountdownText.h"

namespace {
// Rounds down where plain division rounds toward zero: -1500 by 1000 gives -2, not -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

QString countdownText(qint64 protocolDateTimeMs, qint64 nowMs)
{
    const qint64 left = floorDiv(protocolDateTimeMs - nowMs, 1000);
    if (left < 1)
        return QStringLiteral("0s");

    // A larger unit is shown once it is present, even when it is 0.
    const bool hasDays = left >= 86400;
    const qint64 days = hasDays ? left / 86400 : 0;
    qint64 rest = left - days * 86400;
    const bool hasHours = rest >= 3600 || hasDays;
    const qint64 hours = hasHours ? rest / 3600 : 0;
    rest -= hours * 3600;
    const bool hasMinutes = rest >= 60 || hasHours;
    const qint64 minutes = hasMinutes ? rest / 60 : 0;
    const qint64 seconds = rest - minutes * 60;

    // The added unit applies to exact values too: 3600 s gives "2h" and 60 s "2m", while 3599 s
    // gives "60m" and 172799 s "48h".
    if ((hasDays || hasHours) && (days > 0 || hours > 0))
        return QString::number(days * 24 + hours + 1) + QLatin1Char('h');
    if (hasMinutes && minutes > 0)
        return QString::number(minutes + 1) + QLatin1Char('m');
    return QString::number(seconds) + QLatin1Char('s');
}
