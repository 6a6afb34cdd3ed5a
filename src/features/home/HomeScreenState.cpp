/*
 * Drives the home screen from four repeating timers: clock texts each minute, the task poll every
 * ten seconds, the watch check every ten minutes and a one-second countdown that ticks while a
 * protocol runs. The poll and the protocol write the shared flags; each change comes back through
 * onFlagsChanged, which announces the buttons and starts or stops the countdown. A tap returns as
 * an index, is checked against freshly built buttons and ends in a survey, the weigh-in prompt or
 * a protocol dialog.
 */
#include "HomeScreenState.h"

#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "CountdownText.h"
#include "features/survey/engine/SurveyController.h"
#include "schedule/PreferenceKeys.h"
#include "schedule/Schedule.h"
#include "services/connectivity/OrvekConnManager.h"
#include "ui/navigation/WidgetNavigator.h"
#include "ui/theme/Icons.h"

#include <QLocale>

namespace {
// Fixed, so weekday and month names stay English whatever the system's language is.
const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);

constexpr int clockPeriodMs = 60 * 1000;
constexpr int pollPeriodMs = 10 * 1000;
constexpr int watchCheckPeriodMs = 600 * 1000;
constexpr int countdownPeriodMs = 1000;
} // namespace

HomeScreenState::HomeScreenState(QObject *parent) : QObject(parent)
{
    diagnostic(QStringLiteral("print init started"));
    // The completion scheduler is created idle with the protocol logic above.

    WidgetNavigator &navigator = WidgetNavigator::instance();
    // Direct, so the flags are already reset when the emitter's call returns.
    connect(navigator.signalStartTest(), &AppSignal::valueChanged, this, [this] {
        diagnostic(QStringLiteral("signalStartTest"));
        m_availability.testloadPref();
    }, Qt::DirectConnection);
    connect(navigator.signalRefreshPref(), &AppSignal::valueChanged, this, [this] {
        diagnostic(QStringLiteral("signalRefreshPref"));
        m_protocol.loadProtocolPref();
    }, Qt::DirectConnection);

    // One reading of the clock for each text, as the screen first appears.
    m_timeText = formatDateTime(Clock::instance().now());
    m_meridiemText = meridiemIndicator(Clock::instance().now());
    m_weekdayText = getDate(Clock::instance().now());
    m_dateText = getMonthYear(Clock::instance().now());

    connect(&m_clockTimer, &QTimer::timeout, this, &HomeScreenState::getTime);
    m_clockTimer.start(clockPeriodMs);

    // Connected before the first loads, so a protocol found running in the store starts the
    // countdown at once.
    connect(&m_flags, &HomeFlags::changed, this, &HomeScreenState::onFlagsChanged);
    m_availability.newLoadPref();
    m_protocol.loadProtocolPref();
    // The polls from now on also follow the protocol through jumps of the
    // wall clock; at start-up loadProtocolPref has just done that.
    m_availability.followProtocol(&m_protocol);

    connect(&m_pollTimer, &QTimer::timeout, &m_availability, &TaskAvailability::newLoadPref);
    m_pollTimer.start(pollPeriodMs);

    updateWatchInfo();
    connect(&m_watchTimer, &QTimer::timeout, this, &HomeScreenState::updateWatchInfo);
    m_watchTimer.start(watchCheckPeriodMs);

    // The loads above may have started this timer already; setInterval also changes a running
    // timer, and nothing receives its timeout until the next line connects it.
    m_countdownTimer.setInterval(countdownPeriodMs);
    connect(&m_countdownTimer, &QTimer::timeout, this, &HomeScreenState::refreshCountdown);
    // The flags signal only on change, so a start with everything dark would not have reached this
    // slot yet.
    onFlagsChanged();
}

QString HomeScreenState::formatDateTime(const QDateTime &time)
{
    // Hours 0 and 12 both show as 12: 00:05 gives "12:05" and 13:05 gives "01:05".
    const int hour = time.time().hour() % 12 == 0 ? 12 : time.time().hour() % 12;
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(time.time().minute(), 2, 10, QLatin1Char('0'));
}

QString HomeScreenState::meridiemIndicator(const QDateTime &time)
{
    return time.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
}

QString HomeScreenState::getDate(const QDateTime &time)
{
    return usEnglish.dayName(time.date().dayOfWeek(), QLocale::LongFormat);
}

QString HomeScreenState::getMonthYear(const QDateTime &time)
{
    return usEnglish.toString(time.date(), QStringLiteral("MMMM d, yyyy"));
}

void HomeScreenState::getTime()
{
    const QDateTime now = Clock::instance().now();
    m_timeText = formatDateTime(now);
    m_meridiemText = meridiemIndicator(now);
    m_weekdayText = getDate(now);
    m_dateText = getMonthYear(now);
    Q_EMIT clockChanged();
}

// The position in this list is the index that activate() receives, so reordering the entries also
// changes what a given index does.
QList<MainButtonModel> HomeScreenState::buttonModels() const
{
    using Action = MainButtonModel::Action;
    return {
        { QStringLiteral("Survey"), Glyph::questionAnswer, m_flags.isSurveyDue(), Action::StartSurvey, QColor(0x33C600) },
        { QStringLiteral("Weigh In"), Glyph::scale, m_flags.isWeighDue(), Action::StartWeigh, QColor(0x33C600) },
        { QStringLiteral("FollowUp"), Glyph::checkCircle, m_flags.isFollowupDue(), Action::StartFollowUp, QColor(0x02BFD4) },
        { QStringLiteral("Sync Issue"), Glyph::cloudOff, false, Action::None, QColor(0xFFFFFF) },
        { QStringLiteral("Start Monitoring"), Glyph::watch, m_flags.isProtocolPending(), Action::ProtocolTap, QColor(0xF5B100) },
    };
}

QVariantList HomeScreenState::mainButtons() const
{
    QVariantList list;
    for (const MainButtonModel &button : buttonModels())
        list.append(button.toVariant());
    return list;
}

bool HomeScreenState::pulsing() const
{
    return m_flags.isSurveyDue() || m_flags.isWeighDue() || m_flags.isFollowupDue() || m_flags.isProtocolPending();
}

void HomeScreenState::activate(int index)
{
    const QList<MainButtonModel> buttons = buttonModels();
    // Checked against the flags as they are now, so a tap on a button that has gone dark since it
    // was drawn does nothing.
    if (index < 0 || index >= buttons.size() || !buttons.at(index).isActive)
        return;
    switch (buttons.at(index).callBack) {
    case MainButtonModel::Action::StartSurvey:
        startSurvey(false);
        break;
    case MainButtonModel::Action::StartFollowUp:
        startSurvey(true);
        break;
    case MainButtonModel::Action::StartWeigh:
        startWeigh();
        break;
    case MainButtonModel::Action::ProtocolTap:
        protocolOnTap();
        break;
    case MainButtonModel::Action::None:
        break;
    }
}

void HomeScreenState::protocolOnTap()
{
    m_protocol.protocolOnTap();
}

void HomeScreenState::startSurvey(bool crucial)
{
    if (crucial)
        setCrucialSymptomsDate();
    else
        setNewSurveyDate();
    const bool ready = surveyController().init(crucial);
    if (crucial)
        m_flags.setFollowupDue(false);
    else
        m_flags.setSurveyDue(false);
    // The flag is already cleared at this point, so a survey that is not ready leaves its button
    // dark until a poll finds the stored time due.
    if (!ready) {
        Q_EMIT surveyUnavailable(surveyController().lastError());
        return;
    }
    WidgetNavigator::instance().navigateToNextScreen(
        WidgetNavigator::typeUrl(QStringLiteral("Orvek.Survey"), QStringLiteral("QuestionScreen")));
}

void HomeScreenState::startWeigh()
{
    Q_EMIT weighPromptRequested();
}

void HomeScreenState::continueWeigh()
{
    // The new time is stored before the flag goes dark: the poll compares with the store and would
    // light the button again from the old time.
    const qint64 dueAt = nowPlusMinutes(10);
    // Not awaited: the store's map has the value at once, the file follows.
    PreferencesStore::instance().writeValue(PreferenceKeys::measureWeightAt, dueAt);
    m_flags.setWeighDue(false);
    HomeFlags *flags = &m_flags;
    // Lights the button on time; the poll alone could be up to ten seconds late.
    m_weighScheduler.arm(dueAt, [flags] { flags->setWeighDue(true); });
}

void HomeScreenState::updateWatchInfo()
{
    orvekConnManager().getBiosensor(this, [this](const ConnectivityResult<QList<BiosensorRecord>> &result) {
        if (!result.ok()) {
            diagnostic(result.error().text());
            Q_EMIT watchChecked(false);
            return;
        }
        // A low reading only redraws the screen; the protocol is untouched.
        const QList<BiosensorRecord> &records = result.value();
        // Only the first record counts, and the empty check has to come before first(): no records
        // gives false, a field4 of 90 gives true, 91 false.
        Q_EMIT watchChecked(!records.isEmpty() && records.first().field4 <= 90);
    });
}

void HomeScreenState::onFlagsChanged()
{
    Q_EMIT buttonsChanged();
    if (m_flags.isProtocolRunning()) {
        refreshCountdown();
        // refreshCountdown() stops the timer at "0s"; this test keeps a later flag change from
        // starting it again.
        if (m_countdownText != QLatin1String("0s"))
            m_countdownTimer.start();
    } else {
        m_countdownTimer.stop();
    }
}

void HomeScreenState::refreshCountdown()
{
    // Real time left: a wall clock that jumped ahead neither ends nor
    // shortens the countdown.
    const qint64 nowMs = Clock::instance().nowMs();
    // The current time cancels out, so only the time left matters: 90500 ms left gives 90 s and
    // "2m". The leading :: is needed because the member of the same name hides the free function.
    const QString text = ::countdownText(nowMs + m_protocol.remainingMs(m_flags.protocolDateTime()), nowMs);
    // Once the end has passed the box is no longer refreshed.
    if (text == QLatin1String("0s"))
        m_countdownTimer.stop();
    // Comes after the stop, so the timer ends even when the text already was "0s".
    if (text == m_countdownText)
        return;
    m_countdownText = text;
    Q_EMIT countdownChanged();
}
