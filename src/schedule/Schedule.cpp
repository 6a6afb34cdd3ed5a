#include "Schedule.h"

#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "PreferenceKeys.h"

#include <QDateTime>
#include <QJsonValue>

namespace {
constexpr qint64 secondsPerDay = 24 * 60 * 60;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The instant truncated to its whole second.
qint64 wholeSecond(qint64 ms)
{
    return floorDiv(ms, 1000) * 1000;
}
} // namespace

QString diagnosticDateText(qint64 msSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime);
    // Hours run 01..24: midnight is 24 of the same date.
    const int hour = local.time().hour() == 0 ? 24 : local.time().hour();
    return local.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" \u2013 ")
           + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'))
           + local.time().toString(QStringLiteral(":mm:ss"));
}

qint64 plusSeconds(qint64 fromMs, qint64 seconds)
{
    // Work on the local calendar fields, then let whole days carry into
    // the date, as a wall clock would.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs, Qt::LocalTime);
    const QTime time = from.time();
    const qint64 total = time.hour() * 3600 + time.minute() * 60 + time.second() + seconds;
    const qint64 days = floorDiv(total, secondsPerDay);
    const int rest = int(total - days * secondsPerDay);
    const QDateTime result(from.date().addDays(days), QTime(rest / 3600, rest / 60 % 60, rest % 60),
                           Qt::LocalTime);
    if (!result.isValid())
        return wholeSecond(fromMs) + seconds * 1000;
    return result.toMSecsSinceEpoch();
}

qint64 plusMinutes(qint64 fromMs, int minutes)
{
    return plusSeconds(fromMs, qint64(minutes) * 60);
}

qint64 nowPlusMinutes(int minutes)
{
    return plusMinutes(Clock::instance().nowMs(), minutes);
}

qint64 nowPlusSeconds(int seconds)
{
    return plusSeconds(Clock::instance().nowMs(), seconds);
}

void setNewSurveyDate()
{
    const qint64 at = nowPlusMinutes(10);
    PreferencesStore::instance().writeValue(PreferenceKeys::surveyAt, at);
    diagnostic(QStringLiteral("######## survey new set utils : ") + diagnosticDateText(at));
}

void setCrucialSymptomsDate(bool setZero)
{
    if (setZero) {
        diagnostic(QStringLiteral("######## followup new set utils : 0"));
        PreferencesStore::instance().writeValue(PreferenceKeys::crucialSymptomsAt, qint64(0));
        return;
    }
    const qint64 at = nowPlusMinutes(5);
    diagnostic(QStringLiteral("######## followup new set utils : ") + diagnosticDateText(at));
    PreferencesStore::instance().writeValue(PreferenceKeys::crucialSymptomsAt, at);
}

void SetProtocolStart()
{
    // 48 hours of elapsed time, so the watch is worn for exactly that long
    // even across a daylight-saving change.
    const qint64 till = wholeSecond(Clock::instance().nowMs()) + protocolLengthMs;
    PreferencesStore::instance().writeValue(PreferenceKeys::protocolTill, till);
}

void SetProtocolLater()
{
    diagnostic(QStringLiteral("setting 0"));
    PreferencesStore::instance().writeValue(PreferenceKeys::protocolTill, qint64(0));
    diagnostic(QStringLiteral("set 0"));
}

bool isProtocolRunning()
{
    const auto till = PreferencesStore::instance().readAll().intValue(PreferenceKeys::protocolTill, -1);
    // A value of the wrong type cannot describe a running protocol.
    if (!till || *till == -1)
        return false;
    return Clock::instance().nowMs() < *till;
}
