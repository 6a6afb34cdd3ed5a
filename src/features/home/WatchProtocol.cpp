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
        // Arming replaces any check armed for an earlier end.
        const qint64 armedTill = *till;
        m_schedulerWatchComplete.arm(armedTill, [this, armedTill] { completionCheck(armedTill); });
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
    diagnostic(QStringLiteral("********* showing dialog for: ") + diagnosticDateText(armedTill));
    m_flags.setProtocolPending(false);
    m_flags.setProtocolRunning(false);
    Q_EMIT completionDialogRequested();
    PreferencesStore::instance().writeValue(PreferenceKeys::protocolTill, qint64(-1));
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
