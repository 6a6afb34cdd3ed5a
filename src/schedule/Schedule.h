#pragma once

#include <QString>

// How long the watch-monitoring protocol runs once started.
constexpr qint64 protocolLengthMs = 48LL * 60 * 60 * 1000;

// Due-time arithmetic and the writers of the programme's schedule. "Now" is
// Clock::instance(); all calendar arithmetic is in local time.

// "yyyy-MM-dd – kk:mm:ss" in local time (EN DASH; midnight prints 24).
QString diagnosticDateText(qint64 msSinceEpoch);

// Now's calendar fields with the sub-seconds dropped, plus the given amount,
// carried through the calendar. Milliseconds since the epoch.
qint64 nowPlusMinutes(int minutes);
qint64 nowPlusSeconds(int seconds);
// The same arithmetic from a given instant, for callers that must compute
// several due times from one reading of the clock.
qint64 plusMinutes(qint64 fromMs, int minutes);
qint64 plusSeconds(qint64 fromMs, qint64 seconds);

void setNewSurveyDate();
void setCrucialSymptomsDate(bool setZero = false);
void SetProtocolStart();
void SetProtocolLater();
bool isProtocolRunning();
