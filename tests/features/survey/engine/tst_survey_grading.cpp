/*
 * Checks survey grading from the single lookup up to a complete run. SurveyGrader::gather turns
 * questions and answers into one list of labels per symptom, GradingTable scores each list, and
 * SurveyGrader::grade uses the scores to update the stored crucial symptoms and the next survey or
 * follow-up time. A score of 2 or more makes a symptom crucial. The first tests feed handmade
 * tables and runs straight into these parts; the last one plays a regular run and its follow-up
 * through SurveyController with the shipped catalogue.
 */
#include "core/PreferencesStore.h"
#include "features/survey/engine/GradingTable.h"
#include "features/survey/engine/SurveyController.h"
#include "features/survey/engine/SurveyGrader.h"
#include "schedule/PreferenceKeys.h"
#include "SurveyTestSupport.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using SurveyTest::Sandbox;

namespace {

// The number of labels selects the level, and the values differ so that a score shows which one
// was used: B alone gives 2, A then B gives 3. F, H and X hold values that cannot be scored where
// the rows look them up, and the extra "comment" key does not stop the table from loading.
const QByteArray kTable = R"({
  "single": {"A": 1, "B": 2, "F": 2.5, "H": 3000000000, "none": 0, "low": 1, "high": 2, "top": 3},
  "double": {"A": {"B": 3}},
  "triple": {"A": {"B": {"C": 4}}, "B": {"C": {"D": 5}}, "X": 7},
  "comment": "ignored"
})";

// Small marker times that cannot be mistaken for those computed from the pinned clock, so a check
// can tell a time that was left alone from one that was rewritten.
const qint64 kStoredFollowupAt = 111;
const qint64 kStoredSurveyAt = 222;

using Symptoms = QList<std::pair<QString, QStringList>>;

// Builds a finished run without a controller. The order of the pairs is the order in which the
// symptoms are graded.
SurveyGrader::Run run(bool followUp, const Symptoms &symptoms)
{
    SurveyGrader::Run r;
    r.isFollowup = followUp;
    r.symptomAnswers = symptoms;
    return r;
}

} // namespace

// Lets Symptoms travel as a test data column, which passes through QVariant. The macro specialises
// a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Symptoms)

class TestSurveyGrading : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void score_data();
    void score();
    void leafMustBeAnIntScore_data();
    void leafMustBeAnIntScore();
    void scheduleEffects_data();
    void scheduleEffects();
    void diagnosticsOfOneGrading();
    void stopsWhenTableUnreadable_data();
    void stopsWhenTableUnreadable();
    void stopsWhenStoredListUnreadable();
    void gatherUsesAnswerLabels();
    void shippedCatalogueEndToEnd();

private:
    // Rebuilt for each row. stopsWhenTableUnreadable compares the complete set of stored keys, so
    // a preference left over from an earlier row would make it fail.
    std::unique_ptr<Sandbox> m_sandbox;
};

void TestSurveyGrading::init()
{
    m_sandbox = std::make_unique<Sandbox>();
}

void TestSurveyGrading::cleanup()
{
    m_sandbox.reset();
}

// One, two or three labels are looked up in "single", "double" or "triple". A path that leads
// nowhere scores 0 instead of failing.
void TestSurveyGrading::score_data()
{
    QTest::addColumn<QString>("symptom");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("expected");
    QTest::newRow("one answer") << "Cough" << QStringList{"B"} << 2;
    QTest::newRow("Pain, one answer") << "Pain" << QStringList{"A"} << 1;
    // With exactly two answers Pain ignores the first, so B is looked up in "single" and gives 2,
    // where any other symptom gets 3 from "double".
    QTest::newRow("Pain, two answers: second only") << "Pain" << QStringList{"A", "B"} << 2;
    QTest::newRow("two answers") << "Cough" << QStringList{"A", "B"} << 3;
    QTest::newRow("pain in lower case is not Pain") << "pain" << QStringList{"A", "B"} << 3;
    QTest::newRow("three answers") << "Cough" << QStringList{"A", "B", "C"} << 4;
    // Only the last three labels count: B, C, D gives 5, while A, B, C would give 4.
    QTest::newRow("four answers: last three") << "Cough" << QStringList{"A", "B", "C", "D"} << 5;
    // The exception for Pain covers two answers only; with four it follows the common rule.
    QTest::newRow("Pain, four answers") << "Pain" << QStringList{"A", "B", "C", "D"} << 5;
    // Five labels are not shortened to the last three but score 0.
    QTest::newRow("five answers") << "Cough" << QStringList{"A", "B", "C", "D", "E"} << 0;
    QTest::newRow("no answers") << "Cough" << QStringList{} << 0;
    QTest::newRow("missing label") << "Cough" << QStringList{"Z"} << 0;
    QTest::newRow("missing second label") << "Cough" << QStringList{"A", "Z"} << 0;
    QTest::newRow("missing first label") << "Cough" << QStringList{"Z", "B"} << 0;
    QTest::newRow("leaf not an integer") << "Cough" << QStringList{"F"} << 0;
    QTest::newRow("leaf out of range") << "Cough" << QStringList{"H"} << 0;
    // X holds the number 7 where "triple" needs another level, so the path stops there with 0.
    QTest::newRow("leaf where a level is expected") << "Cough" << QStringList{"X", "B", "C"} << 0;
    QTest::newRow("level where a leaf is expected") << "Cough" << QStringList{"A", "B"} << 3;
    QTest::newRow("path too short for its tree") << "Cough" << QStringList{"A", "B", "Z"} << 0;
}

void TestSurveyGrading::score()
{
    QFETCH(QString, symptom);
    QFETCH(QStringList, labels);
    QFETCH(int, expected);
    const std::optional<GradingTable> table = GradingTable::fromJson(kTable);
    QVERIFY(table);
    QCOMPARE(table->score(symptom, labels), expected);
}

// A leaf counts only if its value is a whole number within the range of int. Every other value
// scores 0 and is logged once, whereas a leaf that does not exist scores 0 silently.
void TestSurveyGrading::leafMustBeAnIntScore_data()
{
    QTest::addColumn<QByteArray>("leaf"); // JSON text; empty: no leaf at all
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("logged");
    QTest::newRow("no leaf") << QByteArray() << 0 << false;
    QTest::newRow("zero") << QByteArray("0") << 0 << false;
    QTest::newRow("largest int") << QByteArray("2147483647") << 2147483647 << false;
    // 2147483648 does not fit into an int, so the literal is written as a long long and narrowed
    // only after the minus sign has been applied.
    QTest::newRow("smallest int") << QByteArray("-2147483648") << int(-2147483648LL) << false;
    // The value decides, not its spelling: 3.0 is accepted as 3 and 2e1 as 20.
    QTest::newRow("whole, with a point") << QByteArray("3.0") << 3 << false;
    QTest::newRow("whole, with an exponent") << QByteArray("2e1") << 20 << false;
    QTest::newRow("one past the largest") << QByteArray("2147483648") << 0 << true;
    QTest::newRow("one below the smallest") << QByteArray("-2147483649") << 0 << true;
    QTest::newRow("3000000000") << QByteArray("3000000000") << 0 << true;
    // In C++ converting a double this far out of range to an integer is undefined, so such a leaf
    // has to be refused before any conversion.
    QTest::newRow("-1e300") << QByteArray("-1e300") << 0 << true;
    QTest::newRow("1e300") << QByteArray("1e300") << 0 << true;
    QTest::newRow("fraction") << QByteArray("1.5") << 0 << true;
    QTest::newRow("negative fraction") << QByteArray("-0.5") << 0 << true;
    QTest::newRow("digits as text") << QByteArray("\"2\"") << 0 << true;
    QTest::newRow("boolean") << QByteArray("true") << 0 << true;
    QTest::newRow("null") << QByteArray("null") << 0 << true;
    QTest::newRow("list") << QByteArray("[2]") << 0 << true;
    QTest::newRow("level instead of a leaf") << QByteArray("{\"x\":2}") << 0 << true;
}

void TestSurveyGrading::leafMustBeAnIntScore()
{
    QFETCH(QByteArray, leaf);
    QFETCH(int, expected);
    QFETCH(bool, logged);
    // The "other" entry keeps "single" present and filled even when the leaf is left out. A leaf
    // of 2e1 produces {"single": {"other": 1, "L": 2e1}}.
    const QByteArray json = leaf.isEmpty() ? QByteArray(R"({"single": {"other": 1}})")
                                           : R"({"single": {"other": 1, "L": )" + leaf + "}}";
    const std::optional<GradingTable> table = GradingTable::fromJson(json);
    QVERIFY(table);
    // Taken after the table is loaded, so that only lines written by score are counted.
    const qsizetype before = m_sandbox->lines().size();

    QCOMPARE(table->score(QStringLiteral("Cough"), {QStringLiteral("L")}), expected);
    const QStringList lines = m_sandbox->lines().mid(before);
    QCOMPARE(lines.size(), logged ? 1 : 0);
    // The log line has to name the path, so that the faulty entry can be found in the table.
    if (logged)
        QVERIFY2(lines.first().contains(QStringLiteral("\"single\" > \"L\"")), qPrintable(lines.first()));
}

// A regular run adds newly crucial symptoms to the stored list and always sets the next survey. A
// follow-up run replaces the list with what is still crucial and leaves the survey time alone.
void TestSurveyGrading::scheduleEffects_data()
{
    QTest::addColumn<bool>("followUp");
    QTest::addColumn<QJsonValue>("storedBefore"); // Undefined: nothing stored
    QTest::addColumn<Symptoms>("symptoms");
    QTest::addColumn<QJsonValue>("storedAfter");
    QTest::addColumn<qint64>("followupAt");
    QTest::addColumn<qint64>("surveyAt");

    const QJsonValue absent(QJsonValue::Undefined);
    // The next follow-up is due five minutes after the pinned time, the next survey ten.
    const qint64 followupSet = Sandbox::nowPlusMinutesMs(5);
    const qint64 surveySet = Sandbox::nowPlusMinutesMs(10);
    const QString x = QStringLiteral("X"), y = QStringLiteral("Y"), z = QStringLiteral("Z");

    QTest::newRow("regular, new crucial symptom appended")
        << false << QJsonValue(QJsonArray{x}) << Symptoms{{y, {"high"}}}
        << QJsonValue(QJsonArray{x, y}) << followupSet << surveySet;
    // Y is crucial again but already in the list: it is not added twice, and the follow-up time
    // keeps its old value.
    QTest::newRow("regular, crucial symptom already stored")
        << false << QJsonValue(QJsonArray{y}) << Symptoms{{y, {"high"}}}
        << QJsonValue(QJsonArray{y}) << kStoredFollowupAt << surveySet;
    // With nothing crucial the list is not even created, so the key stays absent.
    QTest::newRow("regular, nothing crucial")
        << false << absent << Symptoms{{y, {"low"}}, {z, {"none"}}}
        << absent << kStoredFollowupAt << surveySet;
    // Z scores 3 and Y scores 2, while X stays out with 1. New entries keep the order of grading,
    // which puts Z before Y.
    QTest::newRow("regular, two new in grading order")
        << false << absent << Symptoms{{z, {"top"}}, {x, {"low"}}, {y, {"high"}}}
        << QJsonValue(QJsonArray{z, y}) << followupSet << surveySet;
    QTest::newRow("regular, unknown path scores 0")
        << false << QJsonValue(QJsonArray{x}) << Symptoms{{y, {"unheard of"}}}
        << QJsonValue(QJsonArray{x}) << kStoredFollowupAt << surveySet;
    // A regular run never removes anything: X stays stored although it was not asked about.
    QTest::newRow("regular, no symptom question")
        << false << QJsonValue(QJsonArray{x}) << Symptoms{}
        << QJsonValue(QJsonArray{x}) << kStoredFollowupAt << surveySet;
    // Y falls to 1 and leaves the list; X scores 3 and stays, so another follow-up is planned.
    QTest::newRow("follow-up, one stays crucial")
        << true << QJsonValue(QJsonArray{x, y}) << Symptoms{{x, {"top"}}, {y, {"low"}}}
        << QJsonValue(QJsonArray{x}) << followupSet << kStoredSurveyAt;
    // Nothing is crucial any more, so an empty list is written and the follow-up time becomes 0.
    QTest::newRow("follow-up, all below 2")
        << true << QJsonValue(QJsonArray{x, y}) << Symptoms{{x, {"low"}}, {y, {"none"}}}
        << QJsonValue(QJsonArray{}) << qint64(0) << kStoredSurveyAt;
    // X was stored but has no answers in this run, so it is dropped like a symptom that scored
    // below 2.
    QTest::newRow("follow-up, nothing asked")
        << true << QJsonValue(QJsonArray{x}) << Symptoms{}
        << QJsonValue(QJsonArray{}) << qint64(0) << kStoredSurveyAt;
}

void TestSurveyGrading::scheduleEffects()
{
    QFETCH(bool, followUp);
    QFETCH(QJsonValue, storedBefore);
    QFETCH(Symptoms, symptoms);
    QFETCH(QJsonValue, storedAfter);
    QFETCH(qint64, followupAt);
    QFETCH(qint64, surveyAt);

    PreferencesStore &store = PreferencesStore::instance();
    // Both times are set beforehand so that each row can also show which of them grading must not
    // touch.
    store.writeValue(PreferenceKeys::surveyAt, kStoredSurveyAt);
    store.writeValue(PreferenceKeys::crucialSymptomsAt, kStoredFollowupAt);
    if (!storedBefore.isUndefined())
        store.writeValue(PreferenceKeys::crucialSymptoms, storedBefore);

    const SurveyGrader::Report report = SurveyGrader::grade(
        run(followUp, symptoms), SurveyTest::memoryAssets({{SurveyAssets::gradingName, kTable}}));
    QVERIFY(report.completed);
    // Every symptom of the run gets a score in the report, including those that score 0.
    QCOMPARE(report.scores.size(), symptoms.size());

    // What a fresh process would read back from the file.
    store.unloadForTests();
    const PreferenceMap &stored = store.readAll();
    QCOMPARE(stored.value(PreferenceKeys::crucialSymptoms), storedAfter);
    QCOMPARE(stored.intValue(PreferenceKeys::crucialSymptomsAt, 0), followupAt);
    QCOMPARE(stored.intValue(PreferenceKeys::surveyAt, 0), surveyAt);
}

// Nothing is stored in advance. X scores 3 and appears in the second line, while Y with a score of
// 1 does not.
void TestSurveyGrading::diagnosticsOfOneGrading()
{
    SurveyGrader::grade(run(true, {{"X", {"top"}}, {"Y", {"low"}}}),
                        SurveyTest::memoryAssets({{SurveyAssets::gradingName, kTable}}));
    const QStringList &lines = m_sandbox->lines();
    // Other lines may come before the grading's own, so the comparison starts at the first "{}"
    // and expects the three lines directly after one another.
    const qsizetype first = lines.indexOf(QStringLiteral("{}"));
    QVERIFY(first >= 0);
    QCOMPARE(lines.mid(first, 3),
             QStringList({"{}", "{X: 3}", "crucial + true"}));
}

void TestSurveyGrading::stopsWhenTableUnreadable_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("table");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("not JSON") << true << QByteArray("{\"single\":");
    QTest::newRow("not an object") << true << QByteArray("[]");
}

void TestSurveyGrading::stopsWhenTableUnreadable()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, table);
    PreferencesStore &store = PreferencesStore::instance();
    store.writeValue(PreferenceKeys::surveyAt, kStoredSurveyAt);
    QHash<QString, QByteArray> files;
    if (present)
        files.insert(SurveyAssets::gradingName, table);
    // Both kinds of run are graded against the same store, so the checks after the loop cover them
    // together.
    for (bool followUp : {false, true}) {
        const SurveyGrader::Report report =
            SurveyGrader::grade(run(followUp, {{"X", {"top"}}}), SurveyTest::memoryAssets(files));
        QVERIFY(!report.completed);
    }
    // The time written above is the only key left, which shows that neither the crucial list nor
    // the follow-up time was created.
    QCOMPARE(store.readAll().keys(), QStringList({PreferenceKeys::surveyAt}));
    QCOMPARE(store.readAll().intValue(PreferenceKeys::surveyAt, 0), kStoredSurveyAt);
}

// The stored value is a string where a list is expected. Y would score 3 and be added, but grading
// has to stop before it writes anything, so the string survives and no survey time is set.
void TestSurveyGrading::stopsWhenStoredListUnreadable()
{
    PreferencesStore &store = PreferencesStore::instance();
    store.writeValue(PreferenceKeys::crucialSymptoms, QStringLiteral("X"));
    const SurveyGrader::Report report = SurveyGrader::grade(
        run(false, {{"Y", {"top"}}}), SurveyTest::memoryAssets({{SurveyAssets::gradingName, kTable}}));
    QVERIFY(!report.completed);
    QCOMPARE(store.readAll().value(PreferenceKeys::crucialSymptoms), QJsonValue(QStringLiteral("X")));
    QVERIFY(!store.readAll().contains(PreferenceKeys::surveyAt));
}

void TestSurveyGrading::gatherUsesAnswerLabels()
{
    // Builds a single-choice question through Question::fromJson. Passing nullptr as the symptom
    // leaves "meta" out, which makes a question that belongs to no symptom.
    auto question = [](const char *text, const char *symptom, QStringList labels) {
        QJsonArray options;
        for (const QString &label : labels)
            options.append(QJsonObject{{QStringLiteral("label"), label}});
        QJsonObject entry{{QStringLiteral("question"), QString::fromLatin1(text)},
                          {QStringLiteral("type"), QStringLiteral("single")},
                          {QStringLiteral("options"), options}};
        if (symptom)
            entry.insert(QStringLiteral("meta"), QJsonObject{{QStringLiteral("symptom"), QString::fromLatin1(symptom)}});
        return std::make_shared<Question>(*Question::fromJson(entry));
    };
    // Questions and answers are matched by index. The two symptoms alternate so that the result
    // has to be grouped: Y collects q1 and q3, X collects q2 and q4, and q0 is left out.
    const QList<std::shared_ptr<Question>> questions{
        question("q0", nullptr, {"n0", "n1"}), question("q1", "Y", {"y0", "y1"}),
        question("q2", "X", {"x0"}), question("q3", "Y", {"y2", "y3"}), question("q4", "X", {"x1"})};
    // q1 with option 1 gives y1 and q2 with option 0 gives x0. The list answer for q3 and option 7
    // for q4, which has one option, have no label to give.
    const QList<SurveyAnswer> answers{1, 1, 0, QList<int>{0}, 7};

    const SurveyGrader::Run gathered = SurveyGrader::gather(questions, answers, true);
    QVERIFY(gathered.isFollowup);
    // A list answer or an option out of range keeps its place as an unknown
    // label, so the symptom's path cannot shift onto other labels.
    QCOMPARE(gathered.symptomAnswers,
             (Symptoms{{"Y", {"y1", QString()}}, {"X", {"x0", QString()}}}));
}

// Ties the parts together: the regular run stores the crucial symptoms from which the follow-up
// run then builds its questions.
void TestSurveyGrading::shippedCatalogueEndToEnd()
{
    SurveyController c;
    c.setAssetReader(SurveyTest::shippedAssets());
    // Heads at every toss, so the first answer can only be stored because its option does not toss
    // the coin.
    c.setRandomBool([] { return true; });
    QSignalSpy graded(&c, &SurveyController::gradingFinished);

    // Choosing by label keeps the test independent of the order of the options in the catalogue. A
    // label that is not offered returns Rejected, which fails the comparison at the call.
    auto answerByLabel = [&c](const QString &label) {
        const auto &choices = c.currentQuestion()->choices;
        for (int i = 0; i < choices.size(); ++i) {
            if (choices.at(i).label == label)
                return c.insertAnswer(i);
        }
        return SurveyController::AnswerResult::Rejected;
    };

    QVERIFY(c.init(false));
    QCOMPARE(answerByLabel(QStringLiteral("Very unwell")), SurveyController::AnswerResult::Stored);
    QVERIFY(c.getNextQuestion()->isMultiChoice());
    // Other pain, cough, chest pain.
    QCOMPARE(c.insertAnswers({4, 1, 2}), SurveyController::AnswerResult::Stored);
    QCOMPARE(c.getNextQuestion()->getSymptom(), QStringLiteral("Pain"));
    QCOMPARE(answerByLabel(QStringLiteral("Shoulders")), SurveyController::AnswerResult::Stored);
    c.getNextQuestion();
    // Pain now has two answers, so only this second one is scored; it yields the 2 expected below.
    QCOMPARE(answerByLabel(QStringLiteral("Strong")), SurveyController::AnswerResult::Stored);
    QCOMPARE(c.getNextQuestion()->getSymptom(), QStringLiteral("Cough"));
    QCOMPARE(answerByLabel(QStringLiteral("Several times a day")), SurveyController::AnswerResult::Stored);
    c.getNextQuestion();
    QCOMPARE(answerByLabel(QStringLiteral("Nothing")), SurveyController::AnswerResult::Stored);
    // Chest pain at rest ends its chain at once and is scored by "single".
    QCOMPARE(c.getNextQuestion()->getSymptom(), QStringLiteral("ChestPain"));
    QCOMPARE(answerByLabel(QStringLiteral("While resting")), SurveyController::AnswerResult::Stored);
    QVERIFY(!c.getNextQuestion());
    QVERIFY(c.showWatchDialog());
    QVERIFY(graded.wait(20000));

    // Pain with 2 and ChestPain with 3 are crucial; Cough with 1 is not and stays out of the
    // stored list.
    QCOMPARE(c.lastGrading().scores,
             (QList<std::pair<QString, int>>{{"Pain", 2}, {"Cough", 1}, {"ChestPain", 3}}));
    PreferencesStore &store = PreferencesStore::instance();
    QCOMPARE(store.readAll().stringListValue(PreferenceKeys::crucialSymptoms), QStringList({"Pain", "ChestPain"}));
    QCOMPARE(store.readAll().intValue(PreferenceKeys::crucialSymptomsAt, 0), Sandbox::nowPlusMinutesMs(5));

    // The follow-up asks about both again, without the 7-day phrase.
    QVERIFY(c.init(true));
    QCOMPARE(c.currentQuestion()->question, QStringLiteral("Where did you feel pain?"));
    QCOMPARE(answerByLabel(QStringLiteral("Shoulders")), SurveyController::AnswerResult::Stored);
    c.getNextQuestion();
    QCOMPARE(answerByLabel(QStringLiteral("Mild")), SurveyController::AnswerResult::Stored);
    QCOMPARE(c.getNextQuestion()->question, QStringLiteral("When did you have chest pain or tightness?"));
    QCOMPARE(answerByLabel(QStringLiteral("During heavy effort")), SurveyController::AnswerResult::Stored);
    c.getNextQuestion();
    QCOMPARE(answerByLabel(QStringLiteral("A few minutes")), SurveyController::AnswerResult::Stored);
    // The watch dialog belongs to regular runs only, so the follow-up does not offer it whatever
    // was answered.
    QVERIFY(!c.showWatchDialog());
    QVERIFY(!c.getNextQuestion());
    // The spy already holds the signal of the first grading; wait returns true only for a further
    // one.
    QVERIFY(graded.wait(20000));
    // Both symptoms are now below 2, so the list is emptied and the follow-up time set to 0.
    QCOMPARE(store.readAll().stringListValue(PreferenceKeys::crucialSymptoms), QStringList());
    QCOMPARE(store.readAll().intValue(PreferenceKeys::crucialSymptomsAt, 0), 0);
}

QTEST_GUILESS_MAIN(TestSurveyGrading)
#include "tst_survey_grading.moc"
