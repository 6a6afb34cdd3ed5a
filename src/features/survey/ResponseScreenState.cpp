/*
 * Holds the selection, option paging and exit of one answer screen on top of the survey
 * controller. Opening copies the stored answer into m_selectedChoices and marks the shared
 * question; each accepted tap then updates the position list, the options' selected flags and, for
 * multi-choice, selectedCount together, so these have to stay in step. next() hands the positions
 * to the controller and maps its replies to a signal and a NextStep. Two timers run beside this:
 * one blinks the hint, the other releases the arrows. Once m_leaving is set, option taps, next()
 * and the protocol handlers do nothing.
 */
#include "ResponseScreenState.h"

#include "core/Diagnostics.h"
#include "features/survey/engine/SurveyController.h"
#include "schedule/Schedule.h"
#include "ui/navigation/WidgetNavigator.h"
#include "ui/theme/Theme.h"

namespace {
const QString kChooseAnOption = QStringLiteral("Choose an option");
const QString kWrongAmount = QStringLiteral("Wrong amount of answers selected");
const QString kNoneSelected = QStringLiteral("None of the above selected");
} // namespace

ResponseScreenState::ResponseScreenState(QObject *parent)
    : ResponseScreenState(surveyController(), parent)
{
}

ResponseScreenState::ResponseScreenState(SurveyController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    m_hintTimer.setInterval(hintPeriodMs);
    connect(&m_hintTimer, &QTimer::timeout, this, &ResponseScreenState::hintTick);

    m_arrowLock.setSingleShot(true);
    m_arrowLock.setInterval(arrowLockMs);
    // m_pageBusy is cleared here and nowhere else, so arrow taps stay blocked until this timeout.
    connect(&m_arrowLock, &QTimer::timeout, this, [this] {
        m_pageBusy = false;
        Q_EMIT pageBusyChanged();
    });

    // The question is fetched once, at construction, which is what lets questionText, optionCount
    // and the like be CONSTANT properties; a new current question needs a new screen.
    open();
}

// Shows the stored answer of the current position, if any, preselected.
// A stored answer that does not fit the question is dropped, not shown.
void ResponseScreenState::open()
{
    m_question = m_controller.currentQuestion();
    m_options.setQuestion(m_question);
    if (!m_question)
        return;

    // The question object is shared and may still carry marks from an earlier visit, so they are
    // cleared before the stored answer is applied.
    for (Choices &choice : m_question->choices)
        choice.selected = false;

    const int n = optionCount();
    if (!m_question->isMultiChoice()) {
        if (const std::optional<int> stored = m_controller.getCurrentAnswer())
            m_selectedChoices = { *stored };
    } else if (const std::optional<QList<int>> stored = m_controller.getCurrentAnswers()) {
        // Positions out of range and repeats are skipped: with 4 options, a stored [2, 7, 2]
        // becomes [2].
        for (int p : *stored) {
            if (p >= 0 && p < n && !m_selectedChoices.contains(p))
                m_selectedChoices.append(p);
        }
    }

    for (int p : std::as_const(m_selectedChoices))
        m_question->choices[p].selected = true;

    if (m_question->isMultiChoice()) {
        // Recounted from the list instead of adjusted, since the shared question may hold an old
        // count.
        m_question->selectedCount = int(m_selectedChoices.size());
        for (int p : std::as_const(m_selectedChoices)) {
            if (m_question->choices.at(p).isExclusive())
                m_noneSelected = true;
        }
    }
    m_options.selectionChanged();
}

QString ResponseScreenState::questionText() const
{
    return m_question ? m_question->question : QString();
}

QString ResponseScreenState::symptomDisplay() const
{
    return m_question ? m_question->getSymptomDisplay() : QString();
}

bool ResponseScreenState::emojiLayout() const
{
    return m_question && !m_question->choices.isEmpty() && m_question->choices.first().hasIcon();
}

int ResponseScreenState::pageItemCount() const
{
    // With 14 options the pages hold 6, 6 and 2: on page 2 pageStart() is 12, 12 + 6 reaches past
    // 14, and 14 - 12 = 2 remain.
    const int n = optionCount();
    if (n <= pageSize)
        return n;
    if (pageStart() + pageSize >= n)
        return n - pageStart();
    return pageSize;
}

QString ResponseScreenState::pageKey() const
{
    if (!m_question || pageStart() >= optionCount())
        return QString();
    return m_question->choices.at(pageStart()).label;
}

QColor ResponseScreenState::leftArrowColor() const
{
    return m_page == 0 ? grey : Theme::instance().onSecondary;
}

QColor ResponseScreenState::rightArrowColor() const
{
    return pageStart() + pageSize < optionCount() ? Theme::instance().onSecondary : grey;
}

QColor ResponseScreenState::nextColor() const
{
    return optionSelected() ? Theme::instance().onSecondary : grey;
}

void ResponseScreenState::choicePressed(int position)
{
    if (m_leaving || !m_question || position < 0 || position >= optionCount())
        return;
    if (m_question->isMultiChoice())
        multiChoicePressed(position);
    else
        singleChoicePressed(position);
}

// Replaces rather than toggles: tapping the selected option again keeps it selected, so an answer
// can be changed but not withdrawn. The hint is started only when the list goes from empty to one
// position.
void ResponseScreenState::singleChoicePressed(int position)
{
    for (Choices &choice : m_question->choices)
        choice.selected = false;
    if (!m_selectedChoices.isEmpty()) {
        m_selectedChoices[0] = position;
    } else {
        m_selectedChoices.append(position);
        jiggleOn();
    }
    m_question->choices[position].selected = true;
    selectionUpdated();
}

void ResponseScreenState::multiChoicePressed(int position)
{
    Question &q = *m_question;
    Choices &choice = q.choices[position];
    if (choice.selected) {
        // Below the lower limit a selected option cannot be taken away (nor
        // added again): refuse and keep the selection as it is.
        if (q.selectedCount < q.lowerLimit()) {
            Q_EMIT messageRequested(kWrongAmount);
            return;
        }
        // Reached at or above the lower limit, so one removal can take the count just below it:
        // with a lower limit of 2, the count may go from 2 to 1, and the next removal is refused.
        choice.selected = false;
        --q.selectedCount;
        m_selectedChoices.removeOne(position);
        if (choice.isExclusive())
            m_noneSelected = false;
        selectionUpdated();
        return;
    }
    // Checked before the exclusive rule, so with the limit reached an exclusive option gets this
    // message as well and replaces nothing.
    if (q.selectedCount >= q.upperLimit()) {
        Q_EMIT messageRequested(kWrongAmount);
        return;
    }
    // A selected exclusive option blocks additions until it is tapped away.
    if (m_noneSelected) {
        Q_EMIT messageRequested(kNoneSelected);
    } else {
        if (choice.isExclusive()) {
            m_noneSelected = true;
            // Has to run before the new option is marked and appended, or that one would be
            // cleared too. With two options selected, the count goes from 2 to 0 and then to 1.
            deselectAll();
        }
        choice.selected = true;
        ++q.selectedCount;
        m_selectedChoices.append(position);
        selectionUpdated();
    }
    if (!m_selectedChoices.isEmpty())
        jiggleOn();
}

// Walks the list to find the flags to clear, so the list itself is emptied last. No signal is sent
// here; the caller reports the finished change.
void ResponseScreenState::deselectAll()
{
    for (int p : std::as_const(m_selectedChoices)) {
        m_question->choices[p].selected = false;
        --m_question->selectedCount;
    }
    m_selectedChoices.clear();
}

void ResponseScreenState::selectionUpdated()
{
    m_options.selectionChanged();
    Q_EMIT selectionChanged();
}

void ResponseScreenState::jiggleOn()
{
    // At most one hint timer per screen.
    if (m_hintTimer.isActive())
        return;
    m_hintTimer.start();
    Q_EMIT hintRunningChanged();
}

void ResponseScreenState::hintTick()
{
    // Toggles on each tick while something is selected. When the selection is emptied the timer
    // keeps running and the hint rests at false, so blinking resumes with the next selection
    // without a restart.
    setJiggle(optionSelected() ? !m_jiggle : false);
}

void ResponseScreenState::setJiggle(bool on)
{
    if (m_jiggle == on)
        return;
    m_jiggle = on;
    Q_EMIT jiggleChanged();
}

void ResponseScreenState::pageLeft()
{
    turnPage(-1);
}

void ResponseScreenState::pageRight()
{
    turnPage(1);
}

// A tap at the end of the range turns no page but still locks the arrows.
void ResponseScreenState::turnPage(int delta)
{
    if (m_pageBusy || !showArrows())
        return;
    m_pageBusy = true;
    bool turned = false;
    // Tests whether the next page would start inside the options: with 14 of them, page 1 gives 12
    // < 14 and turns, page 2 gives 18 and stays.
    if (delta > 0 && pageSize * (m_page + 1) < optionCount()) {
        ++m_page;
        turned = true;
    } else if (delta < 0 && m_page > 0) {
        --m_page;
        turned = true;
    }
    // Set before pageChanged, which also notifies slideDirection, so the view reads page and
    // direction as a pair.
    if (turned)
        m_slideDirection = delta > 0 ? 1 : -1;
    Q_EMIT pageBusyChanged();
    if (turned)
        Q_EMIT pageChanged();
    m_arrowLock.start();
}

ResponseScreenState::NextStep ResponseScreenState::next()
{
    if (m_leaving)
        return NextStep::Stay;
    if (!optionSelected()) {
        Q_EMIT messageRequested(kChooseAnOption);
        return NextStep::Message;
    }

    // A non-empty selection implies a loaded question, hence no null check. Multi-choice positions
    // are passed in the order they were added, not sorted.
    const SurveyController::AnswerResult stored = m_question->isMultiChoice()
        ? m_controller.insertAnswers(m_selectedChoices)
        : m_controller.insertAnswer(m_selectedChoices.first());
    if (stored == SurveyController::AnswerResult::Rejected) {
        diagnostic(QStringLiteral("The answer screen's selection was refused"));
        return NextStep::Stay;
    }

    if (m_controller.getNextQuestion()) {
        leaveFor(NextStep::QuestionScreen);
        return NextStep::QuestionScreen;
    }
    if (m_controller.showWatchDialog()) {
        // The offer can be dismissed; this screen then stays usable.
        Q_EMIT watchDialogRequested();
        // leaveFor() is not called, so m_leaving stays false and protocolLater() and
        // protocolStart() still get past their guards.
        return NextStep::WatchDialog;
    }
    leaveFor(NextStep::ThankYouScreen);
    return NextStep::ThankYouScreen;
}

void ResponseScreenState::protocolLater()
{
    if (m_leaving)
        return;
    SetProtocolLater();
    // Raised after the protocol call, so listeners refresh once the choice has been made.
    WidgetNavigator::instance().signalRefreshPref()->raise();
    leaveFor(NextStep::ThankYouScreen);
}

void ResponseScreenState::protocolStart()
{
    if (m_leaving)
        return;
    SetProtocolStart();
    WidgetNavigator::instance().signalRefreshPref()->raise();
    leaveFor(NextStep::ThankYouScreen);
}

void ResponseScreenState::leaveFor(NextStep step)
{
    // Set before the signals go out, so a handler that calls back into next() just gets Stay.
    // Nothing resets it.
    m_leaving = true;
    if (m_hintTimer.isActive()) {
        // hintRunning reads the timer directly, so the stop has to come before the signal.
        m_hintTimer.stop();
        Q_EMIT hintRunningChanged();
    }
    if (step == NextStep::QuestionScreen)
        Q_EMIT questionScreenRequested();
    else if (step == NextStep::ThankYouScreen)
        Q_EMIT thankYouScreenRequested();
}
