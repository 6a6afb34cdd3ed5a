/*
 * Exercises the answer screen's state object against a real SurveyController: paging through the
 * options, selecting under limits, the hint animation and the end of a run. Taps go in through
 * choicePressed(), pageLeft(), pageRight() and next(); the results are read from the state, from
 * its signals and from the question held by the controller. Three views of a selection must agree
 * after each tap: the state's list, the marks on the options and the question's selectedCount.
 * Leaving and returning is imitated by destroying one state and building another on the same
 * controller, and the timer tests wait in real time.
 */
#include "features/survey/ResponseScreenState.h"
#include "schedule/PreferenceKeys.h"
#include "schedule/Schedule.h"
#include "ScreensFixture.h"
#include "ui/navigation/WidgetNavigator.h"
#include "ui/theme/Theme.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace ScreensTest;
using NextStep = ResponseScreenState::NextStep;

namespace {

// The accent shows an arrow that has a page to turn to, or a "Next" with something selected; grey
// shows the opposite.
const QColor accent = Theme::instance().onSecondary;
const QColor grey(0xE5E5E5);

// Opening (single) -> "Pick" (multi, [1, 3], option 4 exclusive) -> "Last".
QJsonObject chainCatalogue(double lower = 1, double upper = 3)
{
    // Path through the catalogue: option 1 of the opening leads to "Pick", option 0 of "Pick"
    // leads to "Last". The other options have no "next" here, so answering 1 and then 3 ends the
    // run after two questions, while 1 and then 0 makes it three.
    QJsonArray opening = textOptions(5);
    QJsonObject toPick = opening.at(1).toObject();
    toPick.insert(QStringLiteral("next"), QStringLiteral("Pick"));
    opening.replace(1, toPick);

    QJsonArray pick = textOptions(5, QStringLiteral("Pick "));
    QJsonObject none = pick.at(4).toObject();
    // The presence of "reset" makes the option exclusive; the array may be empty.
    none.insert(QStringLiteral("reset"), QJsonArray());
    pick.replace(4, none);
    QJsonObject toLast = pick.at(0).toObject();
    toLast.insert(QStringLiteral("next"), QStringLiteral("Last"));
    pick.replace(0, toLast);

    return {
        { QStringLiteral("Opening"), question(QStringLiteral("How are you?"), opening) },
        { QStringLiteral("Pick"), multiQuestion(QStringLiteral("Which ones?"), pick, lower, upper) },
        { QStringLiteral("Last"), question(QStringLiteral("Last one?"), textOptions(2)) },
    };
}

// Makes a run that has no second question to go to, for tests that look only at the layout or the
// paging.
QJsonObject openingOnly(const QJsonObject &opening)
{
    return { { QStringLiteral("Opening"), opening } };
}

// Reads the marks in option order, while selectedChoices() keeps the order of the taps. After taps
// on 2, 0 and 3 this gives 0, 2, 3 and the state gives 2, 0, 3.
QList<int> selectedMarks(const Question &q)
{
    QList<int> marks;
    for (int i = 0; i < q.choices.size(); ++i) {
        if (q.choices.at(i).selected)
            marks.append(i);
    }
    return marks;
}

} // namespace

class ResponseScreenStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutByOptionCount_data();
    void layoutByOptionCount();
    void pagesOfFourteen();
    void arrowLock();
    void singleChoiceReplacesSelection();
    void nextWithNothingSelected();
    void multiChoiceLimits();
    void lowerLimitKeepsSelection();
    void previousDiscardsUnstoredSelection();
    void preselectsStoredSingleAnswer();
    void preselectsStoredExclusiveAnswer();
    void preselectsStoredMultiAnswer();
    void hintTimerTogglesJiggle();
    void hintStopsWhenSelectionEmpties();
    void endOfRun_data();
    void endOfRun();
    void protocolOfferHandlers_data();
    void protocolOfferHandlers();
};

// Six options fit on a page in either layout, so the arrows appear from the seventh on. The icon
// decides only the columns: five for emoji, three for text. With 8 emoji options the grid has five
// columns but still shows six options on the first page.
void ResponseScreenStateTest::layoutByOptionCount_data()
{
    QTest::addColumn<int>("count");
    // The first option's "icon": undefined leaves the member out.
    QTest::addColumn<QJsonValue>("firstIcon");
    QTest::addColumn<bool>("emoji");
    QTest::addColumn<bool>("arrows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("shown");

    const QJsonValue none(QJsonValue::Undefined);
    const QJsonValue smiley(QStringLiteral("\U0001F600"));
    QTest::newRow("6 text") << 6 << none << false << false << 3 << 6;
    QTest::newRow("7 text") << 7 << none << false << true << 3 << 6;
    QTest::newRow("3 text") << 3 << none << false << false << 3 << 3;
    QTest::newRow("5 emoji") << 5 << smiley << true << false << 5 << 5;
    QTest::newRow("8 emoji") << 8 << smiley << true << true << 5 << 6;
    // Drawn as a text button, so laid out as one.
    QTest::newRow("empty icon") << 5 << QJsonValue(QString()) << false << false << 3 << 5;
    QTest::newRow("null icon") << 5 << QJsonValue(QJsonValue::Null) << false << false << 3 << 5;
}

void ResponseScreenStateTest::layoutByOptionCount()
{
    QFETCH(int, count);
    QFETCH(QJsonValue, firstIcon);
    QFETCH(bool, emoji);
    QFETCH(bool, arrows);
    QFETCH(int, columns);
    QFETCH(int, shown);

    Fixture fixture;
    QJsonArray options = textOptions(count);
    // Only the first option is changed, since its icon decides the layout for the whole grid.
    if (!firstIcon.isUndefined()) {
        QJsonObject first = options.at(0).toObject();
        first.insert(QStringLiteral("icon"), firstIcon);
        options.replace(0, first);
    }
    QVERIFY(fixture.start(openingOnly(question(QStringLiteral("Q"), options))));
    ResponseScreenState state(fixture.controller);
    QCOMPARE(state.optionCount(), count);
    QCOMPARE(state.emojiLayout(), emoji);
    QCOMPARE(state.showArrows(), arrows);
    QCOMPARE(state.columns(), columns);
    QCOMPARE(state.pageItemCount(), shown);
    QCOMPARE(state.options()->rowCount(), count);
    // The button draws a tile exactly when it is given an icon text: the
    // model's icon and the grid's layout must say the same.
    const QModelIndex first = state.options()->index(0);
    QCOMPARE(state.options()->data(first, ChoiceListModel::HasIconRole).toBool(), emoji);
    QCOMPARE(!state.options()->data(first, ChoiceListModel::IconRole).toString().isEmpty(), emoji);
}

void ResponseScreenStateTest::pagesOfFourteen()
{
    Fixture fixture;
    QVERIFY(fixture.start(openingOnly(question(QStringLiteral("Where?"), textOptions(14)))));
    ResponseScreenState state(fixture.controller);
    QSignalSpy pageSpy(&state, &ResponseScreenState::pageChanged);

    // Each page starts at its number times six, so 14 options split into 0 to 5, 6 to 11 and 12 to
    // 13.
    struct Expected { int page; int start; int count; QColor left; QColor right; };
    const QList<Expected> pages = {
        { 0, 0, 6, grey, accent },
        { 1, 6, 6, accent, accent },
        { 2, 12, 2, accent, grey },
    };
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const Expected &e = pages.at(i);
        QCOMPARE(state.page(), e.page);
        QCOMPARE(state.pageStart(), e.start);
        QCOMPARE(state.pageItemCount(), e.count);
        // The key is made from the first option on the page, not from the page number, so it
        // differs from page to page.
        QCOMPARE(state.pageKey(), QStringLiteral("Option %1").arg(e.start));
        QCOMPARE(state.leftArrowColor(), e.left);
        QCOMPARE(state.rightArrowColor(), e.right);
        // Every arrow tap starts the lock, and a tap during it is ignored, so each turn has to
        // wait for the lock to end.
        QTRY_VERIFY(!state.pageBusy());
        state.pageRight();
        QVERIFY(state.pageBusy());
    }
    // The right arrow at the last page turns nothing.
    QCOMPARE(state.page(), 2);
    // Three taps were made, but the one on the last page changed nothing and sent no signal. It
    // did start the lock.
    QCOMPARE(pageSpy.count(), 2);
    QCOMPARE(state.slideDirection(), 1);

    QTRY_VERIFY(!state.pageBusy());
    state.pageLeft();
    QCOMPARE(state.page(), 1);
    QCOMPARE(state.slideDirection(), -1);
    QCOMPARE(state.pageKey(), QStringLiteral("Option 6"));

    // A tap on a page-2 option marks the option at its overall position.
    QTRY_VERIFY(!state.pageBusy());
    state.pageRight();
    state.choicePressed(13);
    // The argument 13 is the second option on page 2, as 12 + 1.
    QCOMPARE(state.selectedChoices(), QList<int>{ 13 });
    QCOMPARE(state.options()->data(state.options()->index(13), ChoiceListModel::SelectedRole).toBool(), true);
}

// The lock is started by the tap itself, not by a change of page, so even a left tap on page 0
// blocks the right arrow for a while.
void ResponseScreenStateTest::arrowLock()
{
    Fixture fixture;
    QVERIFY(fixture.start(openingOnly(question(QStringLiteral("Where?"), textOptions(14)))));
    ResponseScreenState state(fixture.controller);
    QSignalSpy busySpy(&state, &ResponseScreenState::pageBusyChanged);

    QElapsedTimer clock;
    clock.start();
    state.pageLeft(); // at page 0: no page change, but the lock holds
    QCOMPARE(state.page(), 0);
    QVERIFY(state.pageBusy());
    // Taps while locked are ignored.
    state.pageRight();
    QCOMPARE(state.page(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(!state.pageBusy(), 30000);
    // The time may fall slightly short of arrowLockMs because the timer is coarse, so 94 % of it
    // is accepted.
    QVERIFY2(clock.elapsed() >= ResponseScreenState::arrowLockMs * 94 / 100, qPrintable(QString::number(clock.elapsed())));
    // One signal for the start of the lock and one for its end; the ignored tap added none.
    QCOMPARE(busySpy.count(), 2);

    state.pageRight();
    QCOMPARE(state.page(), 1);
}

void ResponseScreenStateTest::singleChoiceReplacesSelection()
{
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    ResponseScreenState state(fixture.controller);
    // q refers to the controller's own question, so the marks made by later taps show through it
    // without fetching the question again.
    const Question &q = *fixture.controller.currentQuestion();
    QVERIFY(!state.optionSelected());
    QCOMPARE(state.nextColor(), grey);

    state.choicePressed(2);
    state.choicePressed(4);
    QCOMPARE(state.selectedChoices(), QList<int>{ 4 });
    QCOMPARE(selectedMarks(q), QList<int>{ 4 });
    QVERIFY(state.optionSelected());
    QCOMPARE(state.nextColor(), accent);

    // Tapping the selected option keeps it selected.
    state.choicePressed(4);
    QCOMPARE(selectedMarks(q), QList<int>{ 4 });

    QSignalSpy thankYou(&state, &ResponseScreenState::thankYouScreenRequested);
    // Option 4 has no "next", so the run ends here. As the answer to the opening question it leads
    // to the thank-you screen rather than to the protocol offer; endOfRun() shows both outcomes.
    QCOMPARE(state.next(), NextStep::ThankYouScreen);
    QCOMPARE(fixture.controller.answers().size(), 1);
    QCOMPARE(singleOption(fixture.controller.answers().first()), 4);
    QCOMPARE(thankYou.count(), 1);
}

void ResponseScreenStateTest::nextWithNothingSelected()
{
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    ResponseScreenState state(fixture.controller);
    QSignalSpy messages(&state, &ResponseScreenState::messageRequested);
    QSignalSpy question(&state, &ResponseScreenState::questionScreenRequested);

    // An empty selection is answered with a message only: nothing is stored, the index stays and
    // no question is added.
    QCOMPARE(state.next(), NextStep::Message);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("Choose an option"));
    QCOMPARE(question.count(), 0);
    QVERIFY(fixture.controller.answers().isEmpty());
    QCOMPARE(fixture.controller.currentIndex(), 0);
    QCOMPARE(fixture.controller.questions().size(), 1);
}

// Goes from the opening to the multi-choice question.
static void toPick(Fixture &fixture)
{
    // This state lives only inside the helper, so it is gone before the caller builds its own for
    // the next question. Option 1 is the one that leads to "Pick", and next() both stores it and
    // moves the controller.
    ResponseScreenState opening(fixture.controller);
    opening.choicePressed(1);
    QCOMPARE(opening.next(), NextStep::QuestionScreen);
    QCOMPARE(fixture.controller.currentQuestion()->question, QStringLiteral("Which ones?"));
}

// Walks one selection through each kind of tap, in an order where every step depends on the one
// before: fill to the upper limit of 3, exceed it, deselect, choose the exclusive option, try to
// add to it and release it.
void ResponseScreenStateTest::multiChoiceLimits()
{
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    toPick(fixture);
    ResponseScreenState state(fixture.controller);
    const Question &q = *fixture.controller.currentQuestion();
    QSignalSpy messages(&state, &ResponseScreenState::messageRequested);

    state.choicePressed(2);
    state.choicePressed(0);
    state.choicePressed(3);
    // The list keeps the order of the taps.
    QCOMPARE(state.selectedChoices(), (QList<int>{ 2, 0, 3 }));
    QCOMPARE(q.selectedCount, 3);

    // A fourth is refused and changes nothing.
    state.choicePressed(1);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().first().toString(), QStringLiteral("Wrong amount of answers selected"));
    QCOMPARE(state.selectedChoices(), (QList<int>{ 2, 0, 3 }));
    // The refused option must not be marked either, or the grid would show four while the answer
    // holds three.
    QCOMPARE(selectedMarks(q), (QList<int>{ 0, 2, 3 }));
    QCOMPARE(q.selectedCount, 3);

    // A selected option is deselected.
    state.choicePressed(0);
    QCOMPARE(state.selectedChoices(), (QList<int>{ 2, 3 }));
    QCOMPARE(selectedMarks(q), (QList<int>{ 2, 3 }));
    QCOMPARE(q.selectedCount, 2);

    // The exclusive option clears the others.
    state.choicePressed(4);
    QVERIFY(state.noneSelected());
    // The exclusive option replaces the two that were selected, so the count falls from 2 to 1
    // instead of rising to 3.
    QCOMPARE(state.selectedChoices(), QList<int>{ 4 });
    QCOMPARE(selectedMarks(q), QList<int>{ 4 });
    QCOMPARE(q.selectedCount, 1);

    // Nothing else can be added while it is selected.
    state.choicePressed(1);
    QCOMPARE(messages.last().first().toString(), QStringLiteral("None of the above selected"));
    QCOMPARE(state.selectedChoices(), QList<int>{ 4 });
    QCOMPARE(q.selectedCount, 1);

    // Deselecting it opens the selection again.
    state.choicePressed(4);
    QVERIFY(!state.noneSelected());
    QCOMPARE(q.selectedCount, 0);
    // Releasing the exclusive option does not bring back the ones it cleared; the selection is
    // simply empty.
    QVERIFY(!state.optionSelected());
    state.choicePressed(1);
    QCOMPARE(state.selectedChoices(), QList<int>{ 1 });

    // Opening was answered with 1: the end of the run offers the protocol.
    QCOMPARE(state.next(), NextStep::WatchDialog);
    // Index 1 is the answer to "Pick". A multi-choice answer is stored as a list even when it
    // holds one option.
    QCOMPARE(fixture.controller.answers().at(1), SurveyAnswer(QList<int>{ 1 }));
}

// Below the lower limit a tap on a selected option is refused and the
// selection, the marks and the count stay in step.
void ResponseScreenStateTest::lowerLimitKeepsSelection()
{
    // With a lower limit of 2 the check looks at the count before the tap. One selected option is
    // below the limit, so tapping it is refused; with two selected the tap is accepted, even
    // though only one remains.
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue(2, 3)));
    toPick(fixture);
    ResponseScreenState state(fixture.controller);
    const Question &q = *fixture.controller.currentQuestion();
    QSignalSpy messages(&state, &ResponseScreenState::messageRequested);

    state.choicePressed(1);
    QCOMPARE(q.selectedCount, 1);
    state.choicePressed(1);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("Wrong amount of answers selected"));
    QCOMPARE(state.selectedChoices(), QList<int>{ 1 });
    QCOMPARE(selectedMarks(q), QList<int>{ 1 });
    QCOMPARE(q.selectedCount, 1);

    // At the lower limit deselection works again.
    state.choicePressed(2);
    state.choicePressed(1);
    QCOMPARE(state.selectedChoices(), QList<int>{ 2 });
    QCOMPARE(selectedMarks(q), QList<int>{ 2 });
    QCOMPARE(q.selectedCount, 1);
}

void ResponseScreenStateTest::previousDiscardsUnstoredSelection()
{
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    toPick(fixture);
    {
        // Destroyed at the end of the block without next(), so the two taps are never stored as an
        // answer.
        ResponseScreenState left(fixture.controller);
        left.choicePressed(0);
        left.choicePressed(1);
        // "Previous": the screen goes without storing anything.
    }
    ResponseScreenState state(fixture.controller);
    const Question &q = *fixture.controller.currentQuestion();
    QVERIFY(state.selectedChoices().isEmpty());
    // The marks and the count live in the controller's question and outlast the screen, so a new
    // state has to reset them.
    QCOMPARE(q.selectedCount, 0);
    QVERIFY(selectedMarks(q).isEmpty());
    state.choicePressed(0);
    state.choicePressed(1);
    state.choicePressed(2);
    // If the old count of 2 had been kept, the first tap would have reached the upper limit of 3
    // and the second would have been refused.
    QCOMPARE(q.selectedCount, 3);
}

void ResponseScreenStateTest::preselectsStoredSingleAnswer()
{
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    toPick(fixture);
    // toPick() stored 1 as the opening answer, and going back makes that question current again.
    QVERIFY(fixture.controller.getPreviousQuestion());

    ResponseScreenState state(fixture.controller);
    QCOMPARE(state.selectedChoices(), QList<int>{ 1 });
    QVERIFY(state.optionSelected());
    QCOMPARE(state.nextColor(), accent);
    QCOMPARE(selectedMarks(*fixture.controller.currentQuestion()), QList<int>{ 1 });
    // Opening never starts the hint, and a tap on a filled selection neither.
    QVERIFY(!state.hintRunning());
    state.choicePressed(3);
    QVERIFY(!state.hintRunning());
    // The preselected answer behaves like a tapped one: in a single-choice question the next tap
    // replaces it.
    QCOMPARE(state.selectedChoices(), QList<int>{ 3 });
}

void ResponseScreenStateTest::preselectsStoredExclusiveAnswer()
{
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    toPick(fixture);
    {
        ResponseScreenState pick(fixture.controller);
        pick.choicePressed(4);
        QCOMPARE(pick.next(), NextStep::WatchDialog);
    }
    // Back from the end to the multi-choice question.
    QCOMPARE(fixture.controller.currentIndex(), 1);

    ResponseScreenState state(fixture.controller);
    const Question &q = *fixture.controller.currentQuestion();
    QCOMPARE(state.selectedChoices(), QList<int>{ 4 });
    // The exclusive state is restored with the selection; without it the tap below would be
    // accepted and mix option 0 with option 4.
    QVERIFY(state.noneSelected());
    QCOMPARE(q.selectedCount, 1);
    QVERIFY(!state.hintRunning());

    QSignalSpy messages(&state, &ResponseScreenState::messageRequested);
    state.choicePressed(0);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("None of the above selected"));
    // The tap was refused, so the stored selection stands as it was.
    QCOMPARE(state.selectedChoices(), QList<int>{ 4 });
    // The shake starts with the first tap that leaves an option selected.
    QVERIFY(state.hintRunning());
}

// Coming back to answered questions shows their stored answers.
void ResponseScreenStateTest::preselectsStoredMultiAnswer()
{
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    toPick(fixture);
    {
        ResponseScreenState pick(fixture.controller);
        pick.choicePressed(3);
        pick.choicePressed(0); // brings in "Last"
        QCOMPARE(pick.next(), NextStep::QuestionScreen);
    }
    {
        ResponseScreenState last(fixture.controller);
        last.choicePressed(1);
        QCOMPARE(last.next(), NextStep::WatchDialog);
    }
    // Ending the run left "Last" current at index 2, so two steps back reach the opening at index
    // 0.
    QVERIFY(fixture.controller.getPreviousQuestion());
    QVERIFY(fixture.controller.getPreviousQuestion());
    ResponseScreenState opening(fixture.controller);
    QCOMPARE(opening.selectedChoices(), QList<int>{ 1 });

    QVERIFY(fixture.controller.getNextQuestion());
    ResponseScreenState pick(fixture.controller);
    const Question &q = *fixture.controller.currentQuestion();
    // The stored answer keeps the order of the taps, 3 before 0, and preselection restores that
    // order, while the marks are read by position.
    QCOMPARE(pick.selectedChoices(), (QList<int>{ 3, 0 }));
    QCOMPARE(selectedMarks(q), (QList<int>{ 0, 3 }));
    // The restored count must be 2 for the limit to work on the taps that follow: one more makes
    // 3, and the next is refused.
    QCOMPARE(q.selectedCount, 2);
    QVERIFY(!pick.noneSelected());
    QVERIFY(!pick.hintRunning());
    // One more fits under the upper limit of 3, a fourth does not.
    pick.choicePressed(1);
    QCOMPARE(q.selectedCount, 3);
    QVERIFY(pick.hintRunning());
    QSignalSpy messages(&pick, &ResponseScreenState::messageRequested);
    pick.choicePressed(2);
    QCOMPARE(messages.count(), 1);
}

// Each tick of the repeating timer flips jiggle(), so the first turns it on and the second turns
// it off. The control is at rest when the timer starts; the first change comes a full period
// later.
void ResponseScreenStateTest::hintTimerTogglesJiggle()
{
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    ResponseScreenState state(fixture.controller);
    QVERIFY(!state.hintRunning());
    state.choicePressed(0);
    QVERIFY(state.hintRunning());
    QVERIFY(!state.jiggle());

    QSignalSpy jiggleSpy(&state, &ResponseScreenState::jiggleChanged);
    QElapsedTimer clock;
    clock.start();
    // The extra 20000 ms only bounds the wait on a slow machine; it returns as soon as the signal
    // comes.
    QVERIFY(jiggleSpy.wait(ResponseScreenState::hintPeriodMs + 20000));
    QVERIFY(state.jiggle());
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY(clock.elapsed() >= ResponseScreenState::hintPeriodMs * 94 / 100);
    QVERIFY(jiggleSpy.wait(ResponseScreenState::hintPeriodMs + 20000));
    QVERIFY(!state.jiggle());
    // The clock was not restarted, so this covers both periods together.
    QVERIFY(clock.elapsed() >= 2 * ResponseScreenState::hintPeriodMs * 94 / 100);
    // A second tap, well inside a period, does not start the wait for the
    // next tick again.
    QTRY_VERIFY_WITH_TIMEOUT(state.hintRemainingMs() < ResponseScreenState::hintPeriodMs - 500,
                             ResponseScreenState::hintPeriodMs);
    // At this point more than 500 ms of the period have passed. A timer started again by the tap
    // would have nearly a full period left and so exceed the recorded value.
    const int remaining = state.hintRemainingMs();
    state.choicePressed(2);
    QVERIFY2(state.hintRemainingMs() <= remaining, qPrintable(QString::number(state.hintRemainingMs())));
    QVERIFY(jiggleSpy.wait(ResponseScreenState::hintPeriodMs + 20000));
}

void ResponseScreenStateTest::hintStopsWhenSelectionEmpties()
{
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    toPick(fixture);
    ResponseScreenState state(fixture.controller);
    state.choicePressed(2);
    // Emptying the selection while the control is tilted is the case that matters: the timer must
    // not stop there and leave it tilted.
    QTRY_VERIFY_WITH_TIMEOUT(state.jiggle(), ResponseScreenState::hintPeriodMs + 20000);
    state.choicePressed(2); // empty selection
    QVERIFY(!state.optionSelected());
    // The next tick puts the control to rest, and it stays there.
    QTRY_VERIFY_WITH_TIMEOUT(!state.jiggle(), ResponseScreenState::hintPeriodMs + 20000);
    QSignalSpy jiggleSpy(&state, &ResponseScreenState::jiggleChanged);
    // The wait is 500 ms longer than a period, so a timer still running would have ticked within
    // it.
    QVERIFY(!jiggleSpy.wait(ResponseScreenState::hintPeriodMs + 500));
}

// What follows the last question depends on two things: the answer to the opening question and
// whether a protocol is already running. The offer comes only for a low answer with no protocol
// running.
void ResponseScreenStateTest::endOfRun_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("protocolRunning");
    QTest::addColumn<NextStep>("step");

    QTest::newRow("low first answer offers the protocol") << 0 << false << NextStep::WatchDialog;
    QTest::newRow("running protocol: thank you") << 0 << true << NextStep::ThankYouScreen;
    QTest::newRow("first answer 3: thank you") << 3 << false << NextStep::ThankYouScreen;
}

void ResponseScreenStateTest::endOfRun()
{
    QFETCH(int, option);
    QFETCH(bool, protocolRunning);
    QFETCH(NextStep, step);

    Fixture fixture;
    // The protocol counts as running while protocolTill lies in the future, here one hour ahead in
    // milliseconds.
    if (protocolRunning)
        PreferencesStore::instance().writeValue(PreferenceKeys::protocolTill, Clock::instance().nowMs() + 3600 * 1000);
    QVERIFY(fixture.start(chainCatalogue()));
    ResponseScreenState state(fixture.controller);
    QSignalSpy dialog(&state, &ResponseScreenState::watchDialogRequested);
    QSignalSpy thankYou(&state, &ResponseScreenState::thankYouScreenRequested);
    // Grading finishes after next() has returned, so its signal is waited for, whereas those of
    // the two screens can be counted at once.
    QSignalSpy graded(&fixture.controller, &SurveyController::gradingFinished);

    state.choicePressed(option);
    QCOMPARE(state.next(), step);
    QCOMPARE(dialog.count(), step == NextStep::WatchDialog ? 1 : 0);
    QCOMPARE(thankYou.count(), step == NextStep::ThankYouScreen ? 1 : 0);
    QVERIFY(graded.wait());
    // Going to the thank-you screen must stop the hint. With the offer open this screen remains,
    // so the hint may go on.
    QVERIFY(!state.hintRunning() || step == NextStep::WatchDialog);

    if (step == NextStep::WatchDialog) {
        // Dismissing the offer leaves this screen: " Next" ends the run again.
        QCOMPARE(state.next(), NextStep::WatchDialog);
        QVERIFY(graded.wait());
        // Ending the run a second time grades it again but replaces the stored answer instead of
        // adding another.
        QCOMPARE(fixture.controller.answers().size(), 1);
    } else {
        // A screen that was left takes no more taps.
        QCOMPARE(state.next(), NextStep::Stay);
    }
}

void ResponseScreenStateTest::protocolOfferHandlers_data()
{
    QTest::addColumn<bool>("start");
    QTest::newRow("Later") << false;
    QTest::newRow("Start") << true;
}

// Both answers to the offer write protocolTill, announce the changed preference once and go on to
// the thank-you screen; only the written value differs.
void ResponseScreenStateTest::protocolOfferHandlers()
{
    QFETCH(bool, start);
    Fixture fixture;
    QVERIFY(fixture.start(chainCatalogue()));
    ResponseScreenState state(fixture.controller);
    // Option 2 of the opening has no "next" and is low enough for the offer, so one tap reaches
    // it.
    state.choicePressed(2);
    QCOMPARE(state.next(), NextStep::WatchDialog);

    QSignalSpy refresh(WidgetNavigator::instance().signalRefreshPref(), &AppSignal::valueChanged);
    QSignalSpy thankYou(&state, &ResponseScreenState::thankYouScreenRequested);
    if (start)
        state.protocolStart();
    else
        state.protocolLater();
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(thankYou.count(), 1);
    // The fallback of -1 keeps a value that was never written apart from the 0 that "Later"
    // stores.
    const qint64 till = PreferencesStore::instance().readAll().intValue(PreferenceKeys::protocolTill, -1).value_or(-1);
    // "Start" stores the current time plus 48 hours, which is 172800000 ms. The comparison is
    // exact, so Clock must give the same time here as it did in protocolStart().
    if (start)
        QCOMPARE(till, Clock::instance().nowMs() + 48LL * 3600 * 1000);
    else
        QCOMPARE(till, 0);
    // An end time of 0 lies in the past, so after "Later" no protocol is running.
    QCOMPARE(isProtocolRunning(), start);
}

// A core application is enough: the state, the controller and the colors are used without a
// window, but the timers and waits need its event loop.
QTEST_GUILESS_MAIN(ResponseScreenStateTest)
#include "tst_response_screen_state.moc"
