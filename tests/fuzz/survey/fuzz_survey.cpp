// The survey engine on any question catalogue, grading table and sequence of
// taps. After every step each index is in range: the current position is a
// question of the run, every answer belongs to the question at its position
// and names options it has. A finished grading scores each symptom once, as
// its table path says, and marks every score of 2 or more as crucial.
//
// Input: catalogue, "\n%%\n", grading table, "\n%%\n", the taps:
//   0-9 answer that option       [..] select these options (multi-choice)
//   >   next question            <    previous question
//   g   grade now                R/F  start a regular / follow-up run
//   e   flip the early-end coin  ?    read the current answers back
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "features/survey/engine/GradingTable.h"
#include "features/survey/engine/SurveyController.h"
#include "FuzzCheck.h"
#include "schedule/PreferenceKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>

namespace {

// Set once in LLVMFuzzerInitialize and kept for the life of the process. QTemporaryDir deletes its
// directory when it is destroyed, and XDG_DATA_HOME points there for every input.
QTemporaryDir *dataHome = nullptr;

// Works only through the controller's public getters, so it can run after any step. The order
// matters: the empty run is settled first, then the position, then the answer count, because each
// later lookup indexes with what was checked before it.
void checkIndexes(const SurveyController &controller)
{
    const auto &questions = controller.questions();
    const auto &answers = controller.answers();
    if (questions.isEmpty()) {
        FUZZ_CHECK(controller.currentIndex() == 0, "no questions: position 0");
        FUZZ_CHECK(answers.isEmpty(), "no questions: no answers");
        FUZZ_CHECK(!controller.currentQuestion(), "no questions: no current question");
        return;
    }
    FUZZ_CHECK(controller.currentIndex() >= 0 && controller.currentIndex() < questions.size(),
               "the current position is a question of the run");
    FUZZ_CHECK(controller.currentQuestion() == questions.at(controller.currentIndex()), "current question");
    // Answers and questions are paired by position, so the questions.at(i) in the loop is in range
    // only while this holds.
    FUZZ_CHECK(answers.size() <= questions.size(), "no more answers than questions");
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const Question &question = *questions.at(i);
        // An answer is a variant. One that holds neither an int nor a list matches no branch and
        // is accepted as it is.
        if (const int *option = std::get_if<int>(&answers.at(i))) {
            FUZZ_CHECK(!question.isMultiChoice(), "a single answer belongs to a single-choice question");
            FUZZ_CHECK(*option >= 0 && *option < question.choices.size(), "a single answer names an option");
        } else if (const QList<int> *selection = std::get_if<QList<int>>(&answers.at(i))) {
            FUZZ_CHECK(question.isMultiChoice(), "a selection belongs to a multi-choice question");
            // Finds repeats: the selection 1, 1 fails at its second entry. An empty selection
            // passes.
            QSet<int> seen;
            for (int option : *selection) {
                FUZZ_CHECK(option >= 0 && option < question.choices.size(), "a selection names options");
                FUZZ_CHECK(!seen.contains(option), "a selection names each option once");
                seen.insert(option);
            }
        }
    }
    if (const std::optional<int> option = controller.getCurrentAnswer())
        FUZZ_CHECK(*option >= 0 && *option < controller.currentQuestion()->choices.size(),
                   "the current answer names an option");
}

// The table's score by its path: an integer leaf an int holds, else 0.
int expectedScore(const QJsonObject &table, const QString &symptom, const QStringList &labels)
{
    // The path comes from GradingTable, but the walk along it is done here on the plain JSON,
    // apart from the grader's own lookup.
    const std::optional<GradingTable::Path> path = GradingTable::pathFor(symptom, labels);
    if (!path)
        return 0;
    // A missing member or label gives Undefined, and so does stepping into anything that is not an
    // object. Undefined then carries through the remaining labels and ends as 0 at the isDouble
    // test.
    QJsonValue node = table.value(path->member);
    for (const QString &label : path->labels)
        node = node.isObject() ? node.toObject().value(label) : QJsonValue(QJsonValue::Undefined);
    if (!node.isDouble())
        return 0;
    const double leaf = node.toDouble();
    // JSON numbers arrive as doubles: 2.0 scores 2, while 2.5 and 3000000000 score 0. The range
    // has to be tested before the cast, since converting a double that an int cannot hold is
    // undefined behaviour.
    if (leaf != std::floor(leaf) || leaf < std::numeric_limits<int>::min() || leaf > std::numeric_limits<int>::max())
        return 0;
    return int(leaf);
}

void checkGrading(const SurveyController &controller, const QByteArray &grading)
{
    const SurveyGrader::Report &report = controller.lastGrading();
    if (!report.completed)
        return;
    const std::optional<GradingTable> table = GradingTable::fromJson(grading);
    FUZZ_CHECK(table.has_value(), "a completed grading had a table");
    // Gathers the answers again from the controller's present state. This matches the report only
    // while questions, answers and run kind are those that were graded, so callers check straight
    // after grading, before the next tap.
    const SurveyGrader::Run run = SurveyGrader::gather(controller.questions(), controller.answers(),
                                                       controller.isFollowup());
    FUZZ_CHECK(report.scores.size() == run.symptomAnswers.size(), "one score per symptom asked");
    for (qsizetype i = 0; i < report.scores.size(); ++i) {
        const auto &[symptom, score] = report.scores.at(i);
        FUZZ_CHECK(symptom == run.symptomAnswers.at(i).first, "symptoms in order of their first question");
        FUZZ_CHECK(score == expectedScore(table->json(), symptom, run.symptomAnswers.at(i).second),
                   "the score is the integer at the symptom's path, or 0");
        // Checked in this direction only; a symptom in the crucial list with a lower score is not
        // looked at.
        if (score >= 2)
            FUZZ_CHECK(report.crucialSymptoms.contains(symptom), "a score of 2 or more is crucial");
    }
    if (report.crucialChanged) {
        const auto stored = PreferencesStore::instance().readAll().stringListValue(PreferenceKeys::crucialSymptoms);
        FUZZ_CHECK(stored && *stored == report.crucialSymptoms, "the crucial symptoms are stored");
    }
}

// Splits at the first two separators, and any later one stays in the taps. The result is padded to
// three parts, so the caller may index 0 to 2 on any input: without a separator everything is
// catalogue, and grading table and taps are empty.
QList<QByteArray> parts(const QByteArray &bytes)
{
    QList<QByteArray> result;
    qsizetype from = 0;
    while (result.size() < 2) {
        const qsizetype at = bytes.indexOf("\n%%\n", from);
        if (at < 0)
            break;
        result << bytes.mid(from, at - from);
        // Steps over the four separator bytes. In "ab\n%%\ncd" the separator is found at 2 and the
        // next part starts at 6.
        from = at + 4;
    }
    result << bytes.mid(from);
    while (result.size() < 3)
        result << QByteArray();
    return result;
}

} // namespace

// libFuzzer calls this once, before the first input. Time zone, data directory and clock are
// therefore settled before any controller or store is used.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as the
    // application does.
    static int argc = 1;
    static char name[] = "fuzz_survey";
    static char *argv[] = {name, nullptr};
    qputenv("TZ", "UTC");
    tzset();
    new QCoreApplication(argc, argv);
    // The schedule file is rewritten at most gradings: memory, where there is some.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // The X's are replaced with a unique suffix, so fuzzers running side by side do not share a
    // schedule file.
    dataHome = new QTemporaryDir(base + QStringLiteral("/fuzz_survey-XXXXXX"));
    qputenv("XDG_DATA_HOME", dataHome->path().toLocal8Bit());
    // A fixed time keeps an input repeatable: the same bytes meet the same clock on every run.
    Clock::instance().setFixed(QDateTime(QDate(2024, 3, 14), QTime(9, 30, 15), QTimeZone::utc()));
    setDiagnosticSink([](const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> input = parts(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray &catalogue = input.at(0);
    const QByteArray &grading = input.at(1);
    const QByteArray &taps = input.at(2);

    // Every input starts from an empty schedule.
    QFile::remove(PreferencesStore::filePath());
    PreferencesStore::instance().unloadForTests();

    SurveyController controller;
    // The reader holds references to the parts of this input, which are declared before the
    // controller and so outlive it.
    controller.setAssetReader([&](const QString &name) -> std::optional<QByteArray> {
        if (name == SurveyAssets::questionsName)
            return catalogue;
        if (name == SurveyAssets::gradingName)
            return grading;
        return std::nullopt;
    });
    bool coin = false;
    // Captured by reference, so an 'e' tap changes what later draws return. The coin starts false
    // for each input, which keeps a replay identical.
    controller.setRandomBool([&coin] { return coin; });
    int gradings = 0;
    QObject::connect(&controller, &SurveyController::gradingFinished, [&] { ++gradings; });

    controller.init(false);
    checkIndexes(controller);
    for (qsizetype i = 0; i < taps.size(); ++i) {
        const char tap = taps.at(i);
        if (tap >= '0' && tap <= '9') {
            // The digit is passed on even when the question has fewer options or is multi-choice;
            // refusing it is the controller's part, and checkIndexes sees the outcome.
            controller.insertAnswer(tap - '0');
        } else if (tap == '[') {
            QList<int> selection;
            // Stops on the first byte that is not a digit, and that byte is used up whatever it
            // is. "[02]>" selects 0 and 2 and then moves on, while in "[02>" the '>' only closes
            // the selection.
            while (++i < taps.size() && taps.at(i) >= '0' && taps.at(i) <= '9')
                selection << taps.at(i) - '0';
            controller.insertAnswers(selection);
        } else if (tap == '>') {
            if (!controller.getNextQuestion()) {
                // The grading runs from the event loop.
                const int before = gradings;
                // The count is taken before events are delivered, so the check below demands
                // exactly one grading for this end of run, neither none nor two.
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                FUZZ_CHECK(gradings == before + 1, "the end of a run grades it");
                checkGrading(controller, grading);
            }
        } else if (tap == '<') {
            controller.getPreviousQuestion();
        } else if (tap == 'g') {
            controller.gradeSurvey();
            checkGrading(controller, grading);
        } else if (tap == 'R' || tap == 'F') {
            controller.init(tap == 'F');
        } else if (tap == 'e') {
            coin = !coin;
        } else if (tap == '?') {
            if (const std::optional<QList<int>> selection = controller.getCurrentAnswers()) {
                for (int option : *selection)
                    FUZZ_CHECK(option >= 0 && option < controller.currentQuestion()->choices.size(),
                               "the current selection names options");
            }
            controller.showWatchDialog();
        } else {
            // Bytes without a meaning touch nothing, so the state check is skipped as well.
            continue;
        }
        checkIndexes(controller);
    }
    // Nothing of this input stays in memory (libFuzzer looks for leaks
    // whenever an input leaves more allocated than it found).
    PreferencesStore::instance().unloadForTests();
    return 0;
}
