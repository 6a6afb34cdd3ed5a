#include "WatchProtocol.h"

#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "HomeFlags.h"
#include "schedule/PreferenceKeys.h"
#include "schedule/Schedule.h"

namespace {
std::optional<qint64> readProtocolTill()
{
    const auto till = PreferencesStore::instance().readAll().intValue(PreferenceKeys::protocolTill, -1);
    if (!till) {
        diagnostic(QStringLiteral("Preference %1 holds a value of the wrong type")
                       .arg(PreferenceKeys::protocolTill));
    }
    return till;
}
} // namespace

WatchProtocol::WatchProtocol(HomeFlags &flags, QObject *parent)
    : QObject(parent)
    , m_flags(flags)
{
}

void WatchProtocol::loadProtocolPref()
{
    const auto till = readProtocolTill();
    if (!till)
        return;
    if (*till == -1) {
        diagnostic(QStringLiteral("protocol_dateTime null"));
        return;
    }
    diagnostic(QStringLiteral("protocol time: ") + QString::number(*till));

    if (Clock::instance().nowMs() < *till) {
        m_flags.setProtocolDateTime(*till);
        m_flags.setProtocolPending(false);
        m_flags.setProtocolRunning(true);
        m_realTime.observeRunning(*till);
        armCompletionCheck(*till, *till);
    } else if (*till == 0) {
        m_flags.setProtocolPending(true);
        m_flags.setProtocolRunning(false);
    }
    // An end already passed: left as it is.
}

void WatchProtocol::completionCheck(qint64 armedTill)
{
    const auto till = readProtocolTill();
    if (!till)
        return;
    // A restart or reset since arming makes this check stale.
    if (*till != armedTill) {
        diagnostic(QStringLiteral("################## dialog not showing old tiome: ")
                   + diagnosticDateText(armedTill));
        return;
    }
    if (!m_realTime.hasEnded(armedTill)) {
        // The wall clock jumped ahead: still running, nothing written. A
        // clock that stays ahead ends it once the real time left has passed;
        // one that comes back finds it running (followPoll).
        const qint64 leftMs = m_realTime.remainingMs(armedTill);
        diagnostic(QStringLiteral("********* protocol not over in real time, %1 s left till: ")
                       .arg(leftMs / 1000)
                   + diagnosticDateText(armedTill));
        armCompletionCheck(armedTill, Clock::instance().nowMs() + leftMs);
        return;
    }
    diagnostic(QStringLiteral("********* showing dialog for: ") + diagnosticDateText(armedTill));
    m_flags.setProtocolPending(false);
    m_flags.setProtocolRunning(false);
    Q_EMIT completionDialogRequested();
    PreferencesStore::instance().writeValue(PreferenceKeys::protocolTill, qint64(-1));
}

void WatchProtocol::armCompletionCheck(qint64 armedTill, qint64 atMs)
{
    // Arming replaces any check armed before.
    m_schedulerWatchComplete.arm(atMs, [this, armedTill] { completionCheck(armedTill); });
}

void WatchProtocol::followPoll(qint64 till)
{
    if (till <= 0 || Clock::instance().nowMs() >= till)
        return;
    if (!m_flags.isProtocolRunning() || m_flags.protocolDateTime() != till) {
        loadProtocolPref();
        return;
    }
    m_realTime.observeRunning(till);
    // A check re-armed while the wall clock was ahead waits for the end again.
    if (!m_schedulerWatchComplete.isArmed() || m_schedulerWatchComplete.targetMs() != till)
        armCompletionCheck(till, till);
}

void WatchProtocol::protocolOnTap()
{
    diagnostic(QStringLiteral("### tappp"));
    if (m_flags.isProtocolRunning())
        Q_EMIT runningDialogRequested();
    else if (m_flags.isProtocolPending())
        Q_EMIT offerDialogRequested();
}

void WatchProtocol::startFromOffer()
{
    SetProtocolStart();
    loadProtocolPref();
}
