/*
 * Drives a SurveyController through small in-memory catalogues and compares the question list, the
 * answer list and the current position after each step. Storing an answer rewrites the questions
 * that follow the current one, while only getNextQuestion and getPreviousQuestion move the
 * position. Calling getNextQuestion at the end of a run returns null and sets off a grading that
 * is reported later through gradingFinished, so tests that need its result run the event loop.
 * Effects on the schedule are read back from PreferencesStore. The functions ending in _data
 * supply the rows for the test of the same name.
 */
#include "core/PreferencesStore.h"
#include "features/survey/engine/SurveyController.h"
#include "schedule/PreferenceKeys.h"
#include "SurveyTestSupport.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using SurveyTest::Sandbox;

namespace {

// A small catalogue shaped like the worked example: Opening -> M (multi);
// M's option 4 leads to A, option 2 to B, option 1 to C.
const QByteArray kCatalogue = R"({
  "Opening": {"question": "Opening?", "type": "single", "options": [
    {"label": "o0", "next": "M"}, {"label": "o1", "next": "M"}, {"label": "o2", "next": "M"},
    {"label": "o3", "next": "M"}, {"label": "o4", "next": "M"}, {"label": "o5"}]},
  "M": {"question": "Which?", "type": "multi", "limits": [1, 3], "options": [
    {"label": "none", "reset": []}, {"label": "m1", "next": "C"}, {"label": "m2", "next": "B"},
    {"label": "m3"}, {"label": "m4", "next": "A"}]},
  "A": {"question": "In the last 7 days, A?", "type": "single", "meta": {"symptom": "Alpha"}, "options": [
    {"label": "a0", "next": "A2"}, {"label": "a1"}, {"label": "a2", "next": "A2"}, {"label": "a3", "next": "A3"}]},
  "A2": {"question": "A2?", "type": "single", "meta": {"symptom": "Alpha"}, "options": [
    {"label": "x0", "next": "A4"}, {"label": "x1"}]},
  "A3": {"question": "A3?", "type": "single", "meta": {"symptom": "Alpha"}, "options": [{"label": "y0"}]},
  "A4": {"question": "A4?", "type": "single", "meta": {"symptom": "Alpha"}, "options": [{"label": "z0"}]},
  "B": {"question": "In the last 7 days, B?", "type": "single", "meta": {"symptom": "Beta"}, "options": [
    {"label": "b0", "next": "B2"}, {"label": "b1"}]},
  "B2": {"question": "B2?", "type": "single", "meta": {"symptom": "Beta"}, "options": [{"label": "c0"}]},
  "C": {"question": "C?", "type": "single", "meta": {"symptom": "Gamma"}, "options": [{"label": "g0"}]},
  "Alpha-1": {"question": "In the last 7 days, A?", "type": "single", "meta": {"symptom": "Alpha"}, "options": [
    {"label": "a0", "next": "A2"}, {"label": "a1"}, {"label": "a2", "next": "A2"}, {"label": "a3", "next": "A3"}]},
  "Beta-1": {"question": "In the last 7 days, B?", "type": "single", "meta": {"symptom": "Beta"}, "options": [
    {"label": "b0", "next": "B2"}, {"label": "b1"}]},
  "Broken-1": {"question": "Broken?"}
})";

// A symptom answered with one label is looked up under "single", with two labels under "double".
// Gamma answered with g0 therefore scores 2, enough to be stored as crucial, while Beta answered
// with b1 scores 1 and is not.
const QByteArray kGrading = R"({
  "single": {"g0": 2, "b1": 1},
  "double": {"a0": {"x1": 3}},
  "triple": {}
})";

// Question texts in run order, so one comparison covers order, insertions and removals together.
QStringList texts(const SurveyController &controller)
{
    QStringList result;
    for (const auto &question : controller.questions())
        result << question->question;
    return result;
}

// Renders the answers in question order: a single choice as its index, a multiple choice in
// brackets. Option 1 followed by the selection 4 and 2 gives "1,[4,2]", and the brackets keep that
// apart from three single answers.
QString answersText(const SurveyController &controller)
{
    QStringList parts;
    for (const SurveyAnswer &answer : controller.answers()) {
        if (const int *option = std::get_if<int>(&answer)) {
            parts << QString::number(*option);
        } else if (const QList<int> *list = std::get_if<QList<int>>(&answer)) {
            QStringList items;
            for (int p : *list)
                items << QString::number(p);
            parts << QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
        } else {
            // The remaining alternative holds the place of a question that has no answer yet
            // although a later one has. An unanswered tail has no entry at all, so it adds no
            // dash.
            parts << QStringLiteral("-");
        }
    }
    return parts.join(QLatin1Char(','));
}

// These have to match the "question" texts in kCatalogue exactly. A and B carry the 7-day phrase
// that a follow-up run strips, which is why the follow-up tests expect "A?" and "B?" instead of
// these constants.
const QString O = QStringLiteral("Opening?");
const QString M = QStringLiteral("Which?");
const QString A = QStringLiteral("In the last 7 days, A?");
const QString A2 = QStringLiteral("A2?");
const QString A3 = QStringLiteral("A3?");
const QString A4 = QStringLiteral("A4?");
const QString B = QStringLiteral("In the last 7 days, B?");
const QString B2 = QStringLiteral("B2?");
const QString C = QStringLiteral("C?");

} // namespace

// QtTest calls the private slots by name and runs init and cleanup around each data row as well,
// so every row starts with a new controller, a new sandbox and a coin that shows tails.
class TestSurveyController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void workedExample();
    void navigationBounds();
    void reanswerSingle_data();
    void reanswerSingle();
    void followUpInsertedBeforeLaterAnswers();
    void cascadeStopsAtMultiChoiceAnswer();
    void multiChoice_data();
    void multiChoice();
    void deselectedFollowUpSharesATextWithAnEarlierQuestion_data();
    void deselectedFollowUpSharesATextWithAnEarlierQuestion();
    void refusesAnswersThatDoNotFit();
    void earlyEnd_data();
    void earlyEnd();
    void earlyEndGradesNothing();
    void followUpRunNeverEndsEarly();
    void initFailures_data();
    void initFailures();
    void followUpInit();
    void followUpInitFailures_data();
    void followUpInitFailures();
    void watchDialog_data();
    void watchDialog();
    void gradingSeesRunAsItEnded();
    void processWideInstance();

private:
    // Opening(1) -> M([4,2]) -> at A, with the given answers stored so far.
    void startWorkedRun();

    // Declared before the controller, so that implicit destruction, which runs in reverse order,
    // also releases the controller first, as cleanup does.
    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<SurveyController> m_controller;
    // Counts how often the controller asks for a random value. The return value alone cannot tell
    // a coin that fell tails from one that was never tossed.
    int m_coinCalls = 0;
    bool m_coin = false;
};

void TestSurveyController::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_controller = std::make_unique<SurveyController>();
    // The reader has to be in place before the controller's init, which loads the catalogue
    // through it. Tests that need another catalogue replace the reader and call init again.
    m_controller->setAssetReader(SurveyTest::memoryAssets(
        {{SurveyAssets::questionsName, kCatalogue}, {SurveyAssets::gradingName, kGrading}}));
    m_coinCalls = 0;
    m_coin = false;
    // The lambda reads m_coin when it is called, not when it is installed, so a test can still
    // choose heads or tails afterwards.
    m_controller->setRandomBool([this] { ++m_coinCalls; return m_coin; });
}

void TestSurveyController::cleanup()
{
    // The controller goes first so that it never outlives the sandbox it was used in.
    m_controller.reset();
    m_sandbox.reset();
}

// Leaves the questions as Opening, M, A, B with the position at index 2. A and B are still
// unanswered, so the caller's next insertAnswer belongs to A. Option 1 of the opening is used
// because it leads to M without tossing the coin.
void TestSurveyController::startWorkedRun()
{
    SurveyController &c = *m_controller;
    QVERIFY(c.init(false));
    QCOMPARE(c.insertAnswer(1), SurveyController::AnswerResult::Stored);
    QCOMPARE(c.getNextQuestion()->question, M);
    QCOMPARE(c.insertAnswers({4, 2}), SurveyController::AnswerResult::Stored);
    QCOMPARE(c.getNextQuestion()->question, A);
}

// Walks one run forward to its deepest chain and then back, checking that answers insert and
// remove the right follow-ups on the way.
void TestSurveyController::workedExample()
{
    SurveyController &c = *m_controller;
    QVERIFY(c.init(false));
    QCOMPARE(texts(c), QStringList({O}));
    QCOMPARE(c.currentIndex(), 0);
    QVERIFY(!c.isFollowup());

    c.insertAnswer(1);
    QCOMPARE(texts(c), QStringList({O, M}));
    QCOMPARE(answersText(c), QStringLiteral("1"));
    QCOMPARE(c.currentIndex(), 0); // answers never move the position

    QCOMPARE(c.getNextQuestion()->question, M);
    // Follow-ups are added in the order of the selection, not of the catalogue: option 4 brings A
    // first, then option 2 brings B.
    c.insertAnswers({4, 2});
    QCOMPARE(texts(c), QStringList({O, M, A, B}));
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2]"));

    QCOMPARE(c.getNextQuestion()->question, A);
    // A2 goes directly behind A instead of to the end of the list, so a chain is finished before
    // the next selected topic starts.
    c.insertAnswer(0);
    QCOMPARE(texts(c), QStringList({O, M, A, A2, B}));
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2],0"));

    // A2 -> A4, answered: the chain under A grows to A2, A4.
    QCOMPARE(c.getNextQuestion()->question, A2);
    c.insertAnswer(0);
    QCOMPARE(c.getNextQuestion()->question, A4);
    c.insertAnswer(0);
    QCOMPARE(texts(c), QStringList({O, M, A, A2, A4, B}));
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2],0,0,0"));

    // Back at A, an option without follow-up removes A2 and A4 with answers.
    QCOMPARE(c.getPreviousQuestion()->question, A2);
    QCOMPARE(c.getPreviousQuestion()->question, A);
    c.insertAnswer(1);
    QCOMPARE(texts(c), QStringList({O, M, A, B}));
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2],1"));

    // Back at M, deselecting option 2 removes B, found by its text.
    QCOMPARE(c.getPreviousQuestion()->question, M);
    // Each getter answers only for its own kind: a list answer is visible through
    // getCurrentAnswers and leaves getCurrentAnswer empty.
    QCOMPARE(c.getCurrentAnswers(), QList<int>({4, 2}));
    QVERIFY(!c.getCurrentAnswer());
    c.insertAnswers({4});
    QCOMPARE(texts(c), QStringList({O, M, A}));
    QCOMPARE(answersText(c), QStringLiteral("1,[4],1"));
}

// At either end of the list a move returns null and leaves the index alone. Only the forward end
// has a further effect, the grading.
void TestSurveyController::navigationBounds()
{
    SurveyController &c = *m_controller;
    QSignalSpy graded(&c, &SurveyController::gradingFinished);
    QVERIFY(c.init(false));
    QVERIFY(!c.getPreviousQuestion());
    QCOMPARE(c.currentIndex(), 0);
    QVERIFY(!c.getCurrentAnswers());
    QVERIFY(!c.getCurrentAnswer());

    c.insertAnswer(5); // no follow-up: the run ends here
    QCOMPARE(c.getCurrentAnswer(), 5);
    QVERIFY(!c.getNextQuestion());
    QCOMPARE(c.currentIndex(), 0);
    // QSignalSpy::wait reports success only for a signal that arrives while it is waiting, so this
    // also shows that grading is not delivered from inside getNextQuestion.
    QVERIFY(graded.wait(20000));
    // Gives a second, unwanted signal time to arrive; without this pause the count of 1 could be
    // checked too early.
    QTest::qWait(50);
    QCOMPARE(graded.count(), 1);
    QVERIFY(c.lastGrading().completed);
}

// Each row changes the answer to A in a run that stands at O, M, A, A2, B with the answers
// 1,[4,2],0,1. The expected texts and answers describe the state after that one change.
void TestSurveyController::reanswerSingle_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("expectedTexts");
    QTest::addColumn<QString>("expectedAnswers");
    QTest::newRow("same option") << 0 << QStringList({O, M, A, A2, B}) << "1,[4,2],0,1";
    // Options 0 and 2 of A both lead to A2, so A2 stays in place together with its answer 1.
    QTest::newRow("other option, same follow-up") << 2 << QStringList({O, M, A, A2, B}) << "1,[4,2],2,1";
    // Option 3 leads to A3 instead: A2 goes with its answer, and A3 takes its place unanswered.
    QTest::newRow("other follow-up") << 3 << QStringList({O, M, A, A3, B}) << "1,[4,2],3";
    QTest::newRow("no follow-up") << 1 << QStringList({O, M, A, B}) << "1,[4,2],1";
}

void TestSurveyController::reanswerSingle()
{
    QFETCH(int, option);
    QFETCH(QStringList, expectedTexts);
    QFETCH(QString, expectedAnswers);
    SurveyController &c = *m_controller;
    startWorkedRun();
    c.insertAnswer(0);
    QCOMPARE(c.getNextQuestion()->question, A2);
    // Option 1 of A2 has no follow-up, so the chain below A is A2 alone.
    c.insertAnswer(1);
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2],0,1"));
    // Index 3 is A2, behind the opening, M and A. Holding the pointer lets the check below tell a
    // kept question from an equal one that was created again.
    const std::shared_ptr<Question> keptA2 = c.questions().at(3);

    QCOMPARE(c.getPreviousQuestion()->question, A);
    QCOMPARE(c.insertAnswer(option), SurveyController::AnswerResult::Stored);
    QCOMPARE(texts(c), expectedTexts);
    QCOMPARE(answersText(c), expectedAnswers);
    // The position stays on A even when questions behind it are removed or exchanged.
    QCOMPARE(c.currentIndex(), 2);
    if (expectedTexts.at(3) == A2) // a kept follow-up is the very same object
        QCOMPARE(c.questions().at(3), keptA2);
}

// Covers a follow-up that appears in the middle of a run whose later questions are already
// answered.
void TestSurveyController::followUpInsertedBeforeLaterAnswers()
{
    SurveyController &c = *m_controller;
    startWorkedRun();
    c.insertAnswer(1); // A without follow-up
    QCOMPARE(c.getNextQuestion()->question, B);
    c.insertAnswer(1);
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2],1,1"));

    // Going back and picking an option with a follow-up slots A2 in after A;
    // B keeps its own answer.
    QCOMPARE(c.getPreviousQuestion()->question, A);
    c.insertAnswer(0);
    QCOMPARE(texts(c), QStringList({O, M, A, A2, B}));
    // Answers are matched to questions by index. The dash at index 3 stands for the new A2 and
    // keeps the answer 1 at index 4, where B now is; without it B's answer would slide onto A2.
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2],0,-,1"));

    QCOMPARE(c.getNextQuestion()->question, A2);
    QVERIFY(!c.getCurrentAnswer());
    QVERIFY(!c.getCurrentAnswers());
    c.insertAnswer(1);
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2],0,1,1"));
    QCOMPARE(c.getNextQuestion()->question, B);
    QCOMPARE(c.getCurrentAnswer(), 1);

    // The chain below A is A2 only; changing A again removes exactly A2.
    c.getPreviousQuestion();
    c.getPreviousQuestion();
    c.insertAnswer(1);
    QCOMPARE(texts(c), QStringList({O, M, A, B}));
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2],1,1"));

    // gradeSurvey returns its report directly, without the signal. Alpha and Beta were asked,
    // Gamma was not, hence two scores; Beta comes second and gets 1 for b1 from the "single"
    // table.
    const SurveyGrader::Report report = c.gradeSurvey();
    QVERIFY(report.completed);
    QCOMPARE(report.scores.size(), 2);
    QCOMPARE(report.scores.at(1), std::make_pair(QStringLiteral("Beta"), 1));
}

void TestSurveyController::cascadeStopsAtMultiChoiceAnswer()
{
    SurveyController &c = *m_controller;
    // Heads for the whole test: if a repeated answer to the opening tossed the coin, option 5
    // would end the run instead of being stored.
    m_coin = true;
    startWorkedRun();
    c.insertAnswer(1);
    QCOMPARE(answersText(c), QStringLiteral("1,[4,2],1"));
    c.getPreviousQuestion();
    c.getPreviousQuestion();

    // A second answer to the opening never ends the run early. Its old
    // follow-up M goes; the walk ends at M's list answer, so A and B stay.
    QCOMPARE(c.insertAnswer(5), SurveyController::AnswerResult::Stored);
    // Zero tosses covers both answers to the opening, option 1 in startWorkedRun and option 5
    // here.
    QCOMPARE(m_coinCalls, 0);
    QCOMPARE(texts(c), QStringList({O, A, B}));
    QCOMPARE(answersText(c), QStringLiteral("5,1"));

    // Called directly on a list position, the walk removes only what it is given.
    QVERIFY(c.init(false));
    c.insertAnswer(1);
    c.getNextQuestion();
    c.insertAnswers({4, 2});
    // Index 1 holds M's list answer, which names no single follow-up to walk on to. Starting there
    // with an empty list therefore collects nothing, and all four questions stay.
    QList<int> positions;
    c.deleteCascading(positions, 1);
    QVERIFY(positions.isEmpty());
    QCOMPARE(texts(c), QStringList({O, M, A, B}));
}

// The rows start from O, M, A, A2, B with the answers 1,[4,2],0. Options that stay selected keep
// their earlier order and new ones are added behind them; a deselected option takes its follow-up
// and the chain below that with it.
void TestSurveyController::multiChoice_data()
{
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QStringList>("expectedTexts");
    QTest::addColumn<QString>("expectedAnswers");
    QTest::newRow("same options") << QList<int>{4, 2} << QStringList({O, M, A, A2, B}) << "1,[4,2],0";
    QTest::newRow("same options, other order") << QList<int>{2, 4} << QStringList({O, M, A, A2, B}) << "1,[4,2],0";
    // Options 4 and 2 keep their places and option 1 is appended, so the selection 1, 2, 4 is
    // stored as [4,2,1] and C comes last.
    QTest::newRow("one added") << QList<int>{1, 2, 4} << QStringList({O, M, A, A2, B, C}) << "1,[4,2,1],0";
    // Dropping option 4 removes A, its answer and the A2 that A had brought in.
    QTest::newRow("answered one dropped") << QList<int>{2} << QStringList({O, M, B}) << "1,[2]";
    QTest::newRow("unanswered one dropped") << QList<int>{4} << QStringList({O, M, A, A2}) << "1,[4],0";
    QTest::newRow("one swapped") << QList<int>{2, 1} << QStringList({O, M, B, C}) << "1,[2,1]";
    // Option 3 names no follow-up: it is stored as part of the answer but adds no question.
    QTest::newRow("option without follow-up") << QList<int>{3, 4, 2} << QStringList({O, M, A, A2, B}) << "1,[4,2,3],0";
    QTest::newRow("exclusive") << QList<int>{0} << QStringList({O, M}) << "1,[0]";
}

void TestSurveyController::multiChoice()
{
    QFETCH(QList<int>, selection);
    QFETCH(QStringList, expectedTexts);
    QFETCH(QString, expectedAnswers);
    SurveyController &c = *m_controller;
    startWorkedRun();
    c.insertAnswer(0); // A -> A2, left unanswered
    QCOMPARE(texts(c), QStringList({O, M, A, A2, B}));

    QCOMPARE(c.getPreviousQuestion()->question, M);
    QCOMPARE(c.insertAnswers(selection), SurveyController::AnswerResult::Stored);
    QCOMPARE(texts(c), expectedTexts);
    QCOMPARE(answersText(c), expectedAnswers);
    // The position stays on M, whatever was inserted or removed behind it.
    QCOMPARE(c.currentIndex(), 1);
}

// Both rows give the follow-up a text that already occurs before it in the run, once at index 1
// and once at index 0.
void TestSurveyController::deselectedFollowUpSharesATextWithAnEarlierQuestion_data()
{
    QTest::addColumn<QString>("followUpText");
    QTest::newRow("the current question's") << QStringLiteral("Which?");
    QTest::newRow("the opening's") << QStringLiteral("Opening?");
}

// A deselected follow-up is found by its text, so the search must begin behind the current
// question. Searching from the start would hit M or the opening before the real follow-up at index
// 2.
void TestSurveyController::deselectedFollowUpSharesATextWithAnEarlierQuestion()
{
    QFETCH(QString, followUpText);
    const QByteArray catalogue = QStringLiteral(R"({
      "Opening": {"question": "Opening?", "type": "single", "options": [{"label": "o0", "next": "M"}]},
      "M": {"question": "Which?", "type": "multi", "limits": [1, 2], "options": [
        {"label": "m0", "next": "X"}, {"label": "m1"}]},
      "X": {"question": "%1", "type": "single", "meta": {"symptom": "Alpha"}, "options": [{"label": "x0"}]}
    })").arg(followUpText).toUtf8();
    SurveyController &c = *m_controller;
    // The grading table can be left out because this run is never finished.
    c.setAssetReader(SurveyTest::memoryAssets({{SurveyAssets::questionsName, catalogue}}));
    QVERIFY(c.init(false));
    c.insertAnswer(0);
    c.getNextQuestion();
    c.insertAnswers({0});
    QCOMPARE(texts(c), QStringList({O, M, followUpText}));

    // Only the follow-up after the current question goes; the questions
    // before it and the current position stay.
    QCOMPARE(c.insertAnswers({1}), SurveyController::AnswerResult::Stored);
    QCOMPARE(texts(c), QStringList({O, M}));
    QCOMPARE(answersText(c), QStringLiteral("0,[1]"));
    QCOMPARE(c.currentIndex(), 1);
    QCOMPARE(c.currentQuestion()->question, M);
    // M itself, not the follow-up that shares its text.
    QVERIFY(c.currentQuestion()->isMultiChoice());
}

// A refused answer changes nothing: the checks at the end still see only the one stored answer and
// the questions it led to.
void TestSurveyController::refusesAnswersThatDoNotFit()
{
    SurveyController &c = *m_controller;
    QCOMPARE(c.insertAnswer(0), SurveyController::AnswerResult::Rejected); // no run yet
    QVERIFY(c.init(false));
    // The opening has six options, 0 to 5, so 6 is the first index past the end.
    QCOMPARE(c.insertAnswer(6), SurveyController::AnswerResult::Rejected);
    QCOMPARE(c.insertAnswer(-1), SurveyController::AnswerResult::Rejected);
    QCOMPARE(c.insertAnswers({1}), SurveyController::AnswerResult::Rejected); // single-choice
    c.insertAnswer(1);
    c.getNextQuestion();
    QCOMPARE(c.insertAnswer(1), SurveyController::AnswerResult::Rejected); // multi-choice
    // One bad entry refuses the whole list: option 1 exists, but M ends at option 4.
    QCOMPARE(c.insertAnswers({1, 9}), SurveyController::AnswerResult::Rejected);
    // A selection may name an option only once.
    QCOMPARE(c.insertAnswers({1, 1}), SurveyController::AnswerResult::Rejected);
    QCOMPARE(texts(c), QStringList({O, M}));
    QCOMPARE(answersText(c), QStringLiteral("1"));
}

// Options 3 and 5 toss the coin once and end the run on heads. Options 0 and 2 must not toss it at
// all, which the coinCalls column checks apart from the result.
void TestSurveyController::earlyEnd_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("coin");
    QTest::addColumn<bool>("endsEarly");
    QTest::addColumn<int>("coinCalls");
    QTest::newRow("option 3, heads") << 3 << true << true << 1;
    QTest::newRow("option 3, tails") << 3 << false << false << 1;
    QTest::newRow("option 5, heads") << 5 << true << true << 1;
    QTest::newRow("option 2, heads") << 2 << true << false << 0;
    QTest::newRow("option 0, heads") << 0 << true << false << 0;
}

void TestSurveyController::earlyEnd()
{
    QFETCH(int, option);
    QFETCH(bool, coin);
    QFETCH(bool, endsEarly);
    QFETCH(int, coinCalls);
    SurveyController &c = *m_controller;
    m_coin = coin;
    QVERIFY(c.init(false));
    const auto result = c.insertAnswer(option);
    QCOMPARE(m_coinCalls, coinCalls);
    const std::optional<qint64> surveyAt =
        PreferencesStore::instance().readAll().intValue(PreferenceKeys::surveyAt, 0);
    if (endsEarly) {
        QCOMPARE(result, SurveyController::AnswerResult::EndedEarly);
        // An early end does not keep the answer: the opening remains as the only question, without
        // an entry in the answer list. The next survey is set to ten minutes from the pinned time.
        QCOMPARE(texts(c), QStringList({O}));
        QVERIFY(c.answers().isEmpty());
        QCOMPARE(surveyAt, Sandbox::nowPlusMinutesMs(10));
    } else {
        QCOMPARE(result, SurveyController::AnswerResult::Stored);
        QCOMPARE(answersText(c), QString::number(option));
        // Option 5 has no follow-up, so the opening stays alone; the other options in the rows add
        // M.
        QCOMPARE(texts(c).size(), option == 5 ? 1 : 2);
        // Storing an answer leaves the survey time alone, so the default 0 comes back.
        QCOMPARE(surveyAt, 0);
    }
}

void TestSurveyController::earlyEndGradesNothing()
{
    SurveyController &c = *m_controller;
    // Stored beforehand so that the test can show the empty grading leaves an existing list as it
    // was.
    PreferencesStore::instance().writeValue(PreferenceKeys::crucialSymptoms, QJsonArray{QStringLiteral("Beta")});
    m_coin = true;
    QVERIFY(c.init(false));
    QCOMPARE(c.insertAnswer(4), SurveyController::AnswerResult::EndedEarly);
    QVERIFY(!c.showWatchDialog());
    // The early end itself does not grade. Only the following getNextQuestion does, so the spy can
    // be attached this late.
    QSignalSpy graded(&c, &SurveyController::gradingFinished);
    QVERIFY(!c.getNextQuestion());
    QVERIFY(graded.wait(20000));
    QVERIFY(c.lastGrading().completed);
    QVERIFY(c.lastGrading().scores.isEmpty());
    const PreferenceMap &stored = PreferencesStore::instance().readAll();
    QCOMPARE(stored.stringListValue(PreferenceKeys::crucialSymptoms), QStringList({QStringLiteral("Beta")}));
    // The follow-up time is written only when a regular run finds a new crucial symptom, and here
    // nothing was scored.
    QVERIFY(!stored.contains(PreferenceKeys::crucialSymptomsAt));
    QCOMPARE(stored.intValue(PreferenceKeys::surveyAt, 0), Sandbox::nowPlusMinutesMs(10));
}

// A follow-up run starts with a symptom question instead of the opening, so even option 3 with
// heads is stored and the coin stays untouched.
void TestSurveyController::followUpRunNeverEndsEarly()
{
    SurveyController &c = *m_controller;
    PreferencesStore::instance().writeValue(PreferenceKeys::crucialSymptoms, QJsonArray{QStringLiteral("Alpha")});
    m_coin = true;
    QVERIFY(c.init(true));
    QCOMPARE(c.insertAnswer(3), SurveyController::AnswerResult::Stored);
    QCOMPARE(m_coinCalls, 0);
    QCOMPARE(texts(c), QStringList({QStringLiteral("A?"), A3}));
}

// The present column separates a file that cannot be read from one whose content is unusable. The
// last three rows are valid JSON and fail only because there is no usable "Opening".
void TestSurveyController::initFailures_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<bool>("present");
    QTest::newRow("asset missing") << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("{\"Opening\": ") << true;
    QTest::newRow("not an object") << QByteArray("[1, 2]") << true;
    QTest::newRow("no Opening") << QByteArray(R"({"M": {"question": "q", "type": "t", "options": []}})") << true;
    QTest::newRow("Opening without options") << QByteArray(R"({"Opening": {"question": "q", "type": "t"}})") << true;
    QTest::newRow("Opening not an object") << QByteArray(R"({"Opening": "q"})") << true;
}

void TestSurveyController::initFailures()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(bool, present);
    SurveyController &c = *m_controller;
    QVERIFY(c.init(false)); // a previous run is cleared by a failed start
    c.insertAnswer(1);
    // An empty map gives a reader that does not know the catalogue's name.
    QHash<QString, QByteArray> files;
    if (present)
        files.insert(SurveyAssets::questionsName, catalogue);
    c.setAssetReader(SurveyTest::memoryAssets(files));
    QVERIFY(!c.init(false));
    QVERIFY(!c.lastError().isEmpty());
    QVERIFY(c.questions().isEmpty());
    QVERIFY(c.answers().isEmpty());
    QVERIFY(!c.currentQuestion());
    QVERIFY(!c.getNextQuestion());
}

// Each stored symptom is looked up under its name with "-1" added. Gone has no such entry and
// Broken-1 lacks a type and options; both are logged and skipped, which is no error as long as one
// question remains.
void TestSurveyController::followUpInit()
{
    SurveyController &c = *m_controller;
    PreferencesStore::instance().writeValue(PreferenceKeys::crucialSymptoms,
                                            QJsonArray{QStringLiteral("Gone"), QStringLiteral("Beta"), QStringLiteral("Broken")});
    QVERIFY(c.init(true));
    QVERIFY(c.isFollowup());
    QVERIFY(c.lastError().isEmpty());
    QCOMPARE(texts(c), QStringList({QStringLiteral("B?")}));
    QVERIFY(m_sandbox->lines().contains(QStringLiteral("################ crucial symptoms list: [Gone, Beta, Broken]")));
    QVERIFY(m_sandbox->lines().contains(QStringLiteral("No question for symptom available: Gone-1")));
    QVERIFY(m_sandbox->lines().contains(QStringLiteral("No question for symptom available: Broken-1")));

    // Follow-ups brought in during the run are rewritten too.
    c.insertAnswer(0);
    QCOMPARE(texts(c), QStringList({QStringLiteral("B?"), QStringLiteral("B2?")}));
}

// A follow-up run needs at least one stored symptom with a question. An empty line column means
// that no particular log line is expected.
void TestSurveyController::followUpInitFailures_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing stored") << QJsonValue(QJsonValue::Undefined) << "################ crucial symptoms is empty";
    QTest::newRow("empty list") << QJsonValue(QJsonArray()) << "################ crucial symptoms is empty";
    QTest::newRow("no first question") << QJsonValue(QJsonArray{QStringLiteral("Gone")}) << "No question for symptom available: Gone-1";
    QTest::newRow("wrong type") << QJsonValue(QStringLiteral("Beta")) << "";
}

void TestSurveyController::followUpInitFailures()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QString, line);
    if (!stored.isUndefined())
        PreferencesStore::instance().writeValue(PreferenceKeys::crucialSymptoms, stored);
    SurveyController &c = *m_controller;
    QVERIFY(!c.init(true));
    QVERIFY(!c.lastError().isEmpty());
    QVERIFY(c.questions().isEmpty());
    if (!line.isEmpty())
        QVERIFY(m_sandbox->lines().contains(line));
}

// The dialog is offered in a regular run when the opening was answered with option 0 or 2 and no
// protocol is still running. An end time one millisecond in the past counts as over.
void TestSurveyController::watchDialog_data()
{
    QTest::addColumn<bool>("followUp");
    QTest::addColumn<int>("firstAnswer"); // -1: none
    QTest::addColumn<qint64>("protocolTillFromNow"); // 0: not stored
    QTest::addColumn<bool>("offered");
    QTest::newRow("option 0") << false << 0 << qint64(0) << true;
    QTest::newRow("option 2") << false << 2 << qint64(0) << true;
    QTest::newRow("option 3") << false << 3 << qint64(0) << false;
    QTest::newRow("no answer") << false << -1 << qint64(0) << false;
    QTest::newRow("protocol running") << false << 0 << qint64(3600000) << false;
    QTest::newRow("protocol ended") << false << 0 << qint64(-1) << true;
    QTest::newRow("follow-up run") << true << 0 << qint64(0) << false;
}

void TestSurveyController::watchDialog()
{
    QFETCH(bool, followUp);
    QFETCH(int, firstAnswer);
    QFETCH(qint64, protocolTillFromNow);
    QFETCH(bool, offered);
    if (protocolTillFromNow != 0)
        PreferencesStore::instance().writeValue(PreferenceKeys::protocolTill,
                                                Sandbox::pinnedNow().toMSecsSinceEpoch() + protocolTillFromNow);
    // The follow-up row cannot start without a stored symptom that has a question, here Beta-1.
    PreferencesStore::instance().writeValue(PreferenceKeys::crucialSymptoms, QJsonArray{QStringLiteral("Beta")});
    SurveyController &c = *m_controller;
    QVERIFY(c.init(followUp));
    if (firstAnswer >= 0)
        c.insertAnswer(firstAnswer);
    QCOMPARE(c.showWatchDialog(), offered);
}

// The grading works on the run as it was when getNextQuestion reached its end: Gamma answered with
// g0, which scores 2 and is stored as crucial.
void TestSurveyController::gradingSeesRunAsItEnded()
{
    SurveyController &c = *m_controller;
    QSignalSpy graded(&c, &SurveyController::gradingFinished);
    QVERIFY(c.init(false));
    c.insertAnswer(0);
    c.getNextQuestion();
    c.insertAnswers({1});
    QCOMPARE(c.getNextQuestion()->question, C);
    c.insertAnswer(0);
    QVERIFY(!c.getNextQuestion());
    // A new run started before the grading runs does not change what it grades.
    QVERIFY(c.init(false));
    QVERIFY(graded.wait(20000));
    QCOMPARE(c.lastGrading().scores, (QList<std::pair<QString, int>>{{QStringLiteral("Gamma"), 2}}));
    QCOMPARE(PreferencesStore::instance().readAll().stringListValue(PreferenceKeys::crucialSymptoms),
             QStringList({QStringLiteral("Gamma")}));
    // The late grading does not disturb the new run either, which still holds just its opening.
    QCOMPARE(texts(c), QStringList({O}));
}

// Both calls have to yield the same object. Nothing here starts a run on it, so it shows the state
// before any init.
void TestSurveyController::processWideInstance()
{
    QCOMPARE(&surveyController(), &surveyController());
    QVERIFY(surveyController().questions().isEmpty());
    QCOMPARE(surveyController().currentIndex(), 0);
    QVERIFY(!surveyController().isFollowup());
}

// The guiless main provides a QCoreApplication, whose event loop the signal waits need, without
// requiring a display. The moc file is included below because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestSurveyController)
#include "tst_survey_controller.moc"
