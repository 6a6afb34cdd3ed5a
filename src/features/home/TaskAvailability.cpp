/*
 * Compares stored due times with the wall clock and writes the outcome to the flags. newLoadPref
 * works from one copy of the map in the order survey, follow-up, weigh-in, protocol, so a wrongly
 * typed key leaves its own flag and those after it as they were. testloadPref goes the other way:
 * it darkens the flags, writes new times to the store and arms one-shots for them, after which the
 * poll reads those same times.
 */
#include "TaskAvailability.h"

#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/OneShotScheduler.h"
#include "core/PreferencesStore.h"
#include "HomeFlags.h"
#include "schedule/PreferenceKeys.h"
#include "schedule/Schedule.h"
#include "WatchProtocol.h"

#include <QJsonArray>

namespace {
void logWrongType(const QString &key)
{
    diagnostic(QStringLiteral("Preference %1 holds a value of the wrong type").arg(key));
}

QString dueLine(const char *task, bool due, qint64 at)
{
    return QStringLiteral("######## newloadPref %1 %2: ")
               .arg(QLatin1String(task), due ? QStringLiteral("true") : QStringLiteral("false"))
           + diagnosticDateText(at);
}
} // namespace

TaskAvailability::TaskAvailability(HomeFlags &flags, QObject *parent)
    : QObject(parent)
    , m_flags(flags)
{
}

void TaskAvailability::newLoadPref()
{
    // One reading of the clock for every comparison of this run.
    const qint64 now = Clock::instance().nowMs();
    const PreferenceMap prefs = PreferencesStore::instance().readAll();

    // An empty result means a wrong type; 0, also the default passed here, means nothing is
    // scheduled.
    const auto surveyAt = prefs.intValue(PreferenceKeys::surveyAt, 0);
    if (!surveyAt)
        return logWrongType(PreferenceKeys::surveyAt);
    const bool surveyDue = *surveyAt != 0 && now >= *surveyAt;
    m_flags.setSurveyDue(surveyDue);
    diagnostic(dueLine("survey", surveyDue, *surveyAt));

    const auto followupAt = prefs.intValue(PreferenceKeys::crucialSymptomsAt, 0);
    if (!followupAt)
        return logWrongType(PreferenceKeys::crucialSymptomsAt);
    bool followupDue = false;
    if (*followupAt != 0 && now >= *followupAt) {
        // The list is read only once the time has come, so a wrongly typed one does not stop the
        // poll before then; an empty list keeps the button dark.
        const auto symptoms = prefs.stringListValue(PreferenceKeys::crucialSymptoms);
        if (!symptoms)
            return logWrongType(PreferenceKeys::crucialSymptoms);
        followupDue = !symptoms->isEmpty();
    }
    m_flags.setFollowupDue(followupDue);
    diagnostic(dueLine("followup", followupDue, *followupAt));

    const auto weighAt = prefs.intValue(PreferenceKeys::measureWeightAt, 0);
    if (!weighAt)
        return logWrongType(PreferenceKeys::measureWeightAt);
    const bool weighDue = *weighAt != 0 && now >= *weighAt;
    m_flags.setWeighDue(weighDue);
    diagnostic(dueLine("weight", weighDue, *weighAt));

    // With the default of -1 the comparison below holds, so flags left over from a protocol no
    // longer in the store are cleared.
    const auto protocolTill = prefs.intValue(PreferenceKeys::protocolTill, -1);
    if (!protocolTill)
        return logWrongType(PreferenceKeys::protocolTill);
    // Only ever clears: setting the protocol flags is the protocol's job.
    if (now >= *protocolTill) {
        // A stored 0 is what loadProtocolPref() shows as pending, so it must not clear that flag.
        if (*protocolTill != 0 && m_flags.isProtocolPending()) {
            diagnostic(QStringLiteral("********* setting isProtocolPending false"));
            m_flags.setProtocolPending(false);
        }
        // A wall clock that jumped past the end has not ended the protocol.
        const bool ended = !m_protocol || m_protocol->hasEnded(*protocolTill);
        if (m_flags.isProtocolRunning() && ended) {
            diagnostic(QStringLiteral("********* setting isProtocolRunning false"));
            m_flags.setProtocolRunning(false);
        }
    }
    // Runs last, so the protocol sees the flags as this poll left them and can set running again
    // when the end still lies ahead.
    if (m_protocol)
        m_protocol->followPoll(*protocolTill);
}

void TaskAvailability::testloadPref()
{
    m_flags.setSurveyDue(false);
    m_flags.setFollowupDue(false);
    m_flags.setWeighDue(false);
    m_flags.setProtocolPending(false);
    m_flags.setProtocolRunning(false);
    m_flags.setProtocolDateTime(0);

    const qint64 now = Clock::instance().nowMs();
    diagnostic(diagnosticDateText(now));

    const qint64 surveyAt = plusSeconds(now, 1);
    PreferencesStore &store = PreferencesStore::instance();
    store.writeValue(PreferenceKeys::surveyAt, surveyAt);
    store.writeValue(PreferenceKeys::crucialSymptomsAt, qint64(0));
    // Here -1 stands for no protocol; 0 would make loadProtocolPref() light the pending strip.
    store.writeValue(PreferenceKeys::protocolTill, qint64(-1));
    store.writeValue(PreferenceKeys::crucialSymptoms, QJsonArray());
    diagnostic(QStringLiteral("######## survey new set test: ") + diagnosticDateText(surveyAt));
    diagnostic(QStringLiteral("######## crucial new set test: 0"));

    const qint64 weighAt = plusSeconds(now, 7);
    store.writeValue(PreferenceKeys::measureWeightAt, weighAt);

    HomeFlags *flags = &m_flags;
    // The one-shots need not wait for the ten-second poll; the stored times match theirs, so a
    // poll that runs afterwards agrees.
    OneShotScheduler::runAt(surveyAt, this, [flags, surveyAt] {
        flags->setSurveyDue(true);
        diagnostic(QStringLiteral("######## survey true test: ") + diagnosticDateText(surveyAt));
    });
    OneShotScheduler::runAt(weighAt, this, [flags] { flags->setWeighDue(true); });
}
