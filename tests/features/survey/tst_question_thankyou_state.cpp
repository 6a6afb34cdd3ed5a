/*
 * Drives the question screen's and the thank-you screen's state objects without any widgets and
 * counts the navigation signals they send. The question tests use a controller started on a small
 * two-question catalogue, and check that a tap sends one request and moves the controller by one
 * step at most. The thank-you tests need no controller: they shorten the automatic return and then
 * wait on the real timer.
 */
#include "features/survey/QuestionScreenState.h"
#include "features/survey/ThankYouScreenState.h"
#include "ScreensFixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ScreensTest;

class QuestionThankYouStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void questionScreenShowsTheCurrentQuestion();
    void previousFromTheFirstQuestionGoesHome();
    void previousGoesOneQuestionBack();
    void nextOpensTheAnswerScreenOnce();
    void thankYouReturnsHomeByItself();
    void thankYouFinishReturnsOnce();
    void thankYouLeftDoesNothing();
};

namespace {
// Only option 0 of the opening leads to the second question, so a test that wants to get there
// must store answer 0 first. at() and toObject() give copies, which is why the changed option is
// written back with replace().
QJsonObject twoQuestions()
{
    QJsonArray opening = textOptions(3);
    QJsonObject first = opening.at(0).toObject();
    first.insert(QStringLiteral("next"), QStringLiteral("ShortnessOfBreath-1"));
    opening.replace(0, first);
    QJsonObject breath = question(QStringLiteral("How short of breath are you?"), textOptions(2));
    breath.insert(QStringLiteral("meta"), QJsonObject { { QStringLiteral("symptom"), QStringLiteral("ShortnessOfBreath") } });
    return { { QStringLiteral("Opening"), question(QStringLiteral("How are you?"), opening) },
             { QStringLiteral("ShortnessOfBreath-1"), breath } };
}
} // namespace

void QuestionThankYouStateTest::questionScreenShowsTheCurrentQuestion()
{
    Fixture fixture;
    QVERIFY(fixture.start(twoQuestions()));
    {
        QuestionScreenState opening(fixture.controller);
        QCOMPARE(opening.questionText(), QStringLiteral("How are you?"));
        QCOMPARE(opening.symptom(), QString());
    }
    // Storing the answer comes first, because the "next" of the chosen option is what brings the
    // second question into the run.
    QCOMPARE(fixture.controller.insertAnswer(0), SurveyController::AnswerResult::Stored);
    QVERIFY(fixture.controller.getNextQuestion());
    QuestionScreenState breath(fixture.controller);
    // The stored name, not the display form.
    QCOMPARE(breath.symptom(), QStringLiteral("ShortnessOfBreath"));
    QCOMPARE(breath.questionText(), QStringLiteral("How short of breath are you?"));
}

void QuestionThankYouStateTest::previousFromTheFirstQuestionGoesHome()
{
    Fixture fixture;
    QVERIFY(fixture.start(twoQuestions()));
    QuestionScreenState state(fixture.controller);
    QSignalSpy home(&state, &QuestionScreenState::homeRequested);
    QSignalSpy question(&state, &QuestionScreenState::questionScreenRequested);
    // Connected before the taps so that no signal is missed. The final wait has to run its full
    // 200 ms to show that none came.
    QSignalSpy graded(&fixture.controller, &SurveyController::gradingFinished);
    state.previous();
    state.previous();
    QCOMPARE(home.count(), 1);
    QCOMPARE(question.count(), 0);
    QCOMPARE(fixture.controller.currentIndex(), 0);
    // With no answer stored, the run still holds nothing but the opening question.
    QCOMPARE(fixture.controller.questions().size(), 1);
    // The run is not graded.
    QVERIFY(!graded.wait(200));
}

void QuestionThankYouStateTest::previousGoesOneQuestionBack()
{
    Fixture fixture;
    QVERIFY(fixture.start(twoQuestions()));
    fixture.controller.insertAnswer(0);
    QVERIFY(fixture.controller.getNextQuestion());
    QuestionScreenState state(fixture.controller);
    QSignalSpy home(&state, &QuestionScreenState::homeRequested);
    QSignalSpy question(&state, &QuestionScreenState::questionScreenRequested);
    state.previous();
    state.previous(); // a second tap while leaving moves nothing
    QCOMPARE(question.count(), 1);
    QCOMPARE(home.count(), 0);
    QCOMPARE(fixture.controller.currentIndex(), 0);
    // Going back keeps the stored answer, so the answer screen can show it again.
    QCOMPARE(fixture.controller.answers().size(), 1);
}

void QuestionThankYouStateTest::nextOpensTheAnswerScreenOnce()
{
    Fixture fixture;
    QVERIFY(fixture.start(twoQuestions()));
    QuestionScreenState state(fixture.controller);
    QSignalSpy response(&state, &QuestionScreenState::responseScreenRequested);
    state.next();
    state.next();
    QCOMPARE(response.count(), 1);
    // Opening the answer screen does not advance the controller; question and answer screen share
    // the current index.
    QCOMPARE(fixture.controller.currentIndex(), 0);
}

// Checks the default delay before shortening it to 300 ms. The 20000 ms is only an upper bound for
// slow machines, as wait() returns with the signal.
void QuestionThankYouStateTest::thankYouReturnsHomeByItself()
{
    ThankYouScreenState state;
    QCOMPARE(state.autoReturnMs(), 15000);
    state.setAutoReturnMs(300);
    QSignalSpy home(&state, &ThankYouScreenState::homeRequested);
    state.shown();
    QVERIFY(state.waiting());
    QVERIFY(home.wait(20000));
    QCOMPARE(home.count(), 1);
    QVERIFY(!state.waiting());
    // Shown again (covered and uncovered): the return runs once per screen.
    state.shown();
    // 600 ms is twice the delay, so a timer started again by shown() would have fired within it.
    QVERIFY(!home.wait(600));
    QCOMPARE(home.count(), 1);
}

// finish() sends the signal at once and must also cancel the pending return: with a delay of 300
// ms a second signal would arrive within the 800 ms wait. Another finish() is ignored as well.
void QuestionThankYouStateTest::thankYouFinishReturnsOnce()
{
    ThankYouScreenState state;
    state.setAutoReturnMs(300);
    QSignalSpy home(&state, &ThankYouScreenState::homeRequested);
    state.shown();
    state.finish();
    QCOMPARE(home.count(), 1);
    QVERIFY(!home.wait(800));
    state.finish();
    QCOMPARE(home.count(), 1);
}

// Once the screen has been left, neither the timer nor anything else may still navigate home.
void QuestionThankYouStateTest::thankYouLeftDoesNothing()
{
    ThankYouScreenState state;
    state.setAutoReturnMs(300);
    QSignalSpy home(&state, &ThankYouScreenState::homeRequested);
    state.shown();
    state.left();
    QVERIFY(!home.wait(800));
    QCOMPARE(home.count(), 0);
}

// The timers and QSignalSpy::wait() need an event loop, which a core application provides without
// a display.
QTEST_GUILESS_MAIN(QuestionThankYouStateTest)
#include "tst_question_thankyou_state.moc"
