/*
 * Runs a survey as two parallel lists, questions and answers, joined by position, plus a current
 * index. A successful init() must come first: it loads the catalogue that buildQuestion() draws on
 * and seeds the question list. The insert methods first compare the new answer with the stored
 * one, which may remove outdated follow-ups, then store it and bring in the new follow-ups. Any
 * removal or insertion has to keep both lists aligned, though the answer list may be shorter than
 * the question list. Stepping past the last question copies the run and grades it from the event
 * loop.
 */
#include "SurveyController.h"

#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "schedule/PreferenceKeys.h"
#include "schedule/Schedule.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

namespace {

const QString kOpeningId = QStringLiteral("Opening");
const QString kSurveyUnavailable = QStringLiteral("The survey is not available right now.");
const QString kNoFollowupQuestions = QStringLiteral("There are no follow-up questions to ask.");

QString listText(const QStringList &items)
{
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// bounded(2) yields 0 or 1, so the default coin is true half of the time.
SurveyController::SurveyController(QObject *parent)
    : QObject(parent)
    , m_readAsset(SurveyAssets::fromDirectory())
    , m_randomBool([] { return QRandomGenerator::global()->bounded(2) == 1; })
{
}

// The reader is used by init() for the catalogue and again by finishGrading() for the grading
// table, so a change in mid-run affects the grading of that run. An empty function is accepted and
// treated as an unreadable asset.
void SurveyController::setAssetReader(SurveyAssets::Reader reader)
{
    m_readAsset = std::move(reader);
}

// An empty function switches the early end off, because insertAnswer() tests for one before
// calling it.
void SurveyController::setRandomBool(std::function<bool()> randomBool)
{
    m_randomBool = std::move(randomBool);
}

bool SurveyController::init(bool followUp)
{
    m_questions.clear();
    m_answers.clear();
    m_currentIndex = 0;
    // Set before any question is built, because buildQuestion() passes this flag on to
    // Question::fromJson().
    m_isFollowup = followUp;
    m_lastError.clear();

    const std::optional<QByteArray> bytes =
        m_readAsset ? m_readAsset(SurveyAssets::questionsName) : std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document =
        bytes ? QJsonDocument::fromJson(*bytes, &parseError) : QJsonDocument();
    // The test for bytes comes first, since parseError is filled in only when there was something
    // to parse.
    if (!bytes || parseError.error != QJsonParseError::NoError || !document.isObject()) {
        diagnostic(QStringLiteral("The question catalogue cannot be read"));
        // Dropping the old catalogue makes buildQuestion() fail instead of serving entries from an
        // earlier run.
        m_symptomsJson.reset();
        m_lastError = kSurveyUnavailable;
        return false;
    }
    m_symptomsJson = document.object();

    if (!followUp) {
        QString error;
        std::shared_ptr<Question> opening = buildQuestion(kOpeningId, &error);
        if (!opening) {
            diagnostic(QStringLiteral("No opening question: ") + error);
            m_lastError = kSurveyUnavailable;
            return false;
        }
        m_questions.append(opening);
        return true;
    }

    const std::optional<QStringList> crucial =
        PreferencesStore::instance().readAll().stringListValue(PreferenceKeys::crucialSymptoms);
    // A list that cannot be read and an empty list are logged differently but end the same way,
    // with no question to ask.
    if (!crucial) {
        diagnostic(QStringLiteral("The stored crucial symptoms cannot be read"));
        m_lastError = kNoFollowupQuestions;
        return false;
    }
    diagnostic(QStringLiteral("################ crucial symptoms list: ") + listText(*crucial));
    if (crucial->isEmpty()) {
        diagnostic(QStringLiteral("################ crucial symptoms is empty"));
        m_lastError = kNoFollowupQuestions;
        return false;
    }
    // A symptom "X" starts with the catalogue entry "X-1". One without such an entry is skipped,
    // so the run fails only if no symptom yields a question.
    for (const QString &symptom : *crucial) {
        std::shared_ptr<Question> first = buildQuestion(symptom + QStringLiteral("-1"));
        if (!first) {
            diagnostic(QStringLiteral("No question for symptom available: ") + symptom + QStringLiteral("-1"));
            continue;
        }
        m_questions.append(first);
    }
    if (m_questions.isEmpty()) {
        m_lastError = kNoFollowupQuestions;
        return false;
    }
    return true;
}

// Makes a new object on every call, so two builds of the same entry are different pointers.
// Callers that look for a follow-up in the list therefore compare the questions themselves, not
// the pointers.
std::shared_ptr<Question> SurveyController::buildQuestion(const QString &id, QString *error) const
{
    if (!m_symptomsJson) {
        if (error)
            *error = QStringLiteral("no catalogue loaded");
        return nullptr;
    }
    const QJsonValue entry = m_symptomsJson->value(id);
    if (entry.isUndefined()) {
        if (error)
            *error = QStringLiteral("no entry \"%1\"").arg(id);
        return nullptr;
    }
    QString buildError;
    std::optional<Question> built = Question::fromJson(entry, m_isFollowup, &buildError);
    if (!built) {
        if (error)
            *error = QStringLiteral("entry \"%1\": %2").arg(id, buildError);
        return nullptr;
    }
    return std::make_shared<Question>(std::move(*built));
}

// The shared pointer keeps the question alive for the caller even if a changed answer later
// removes it from the list.
std::shared_ptr<Question> SurveyController::currentQuestion() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_questions.size())
        return nullptr;
    return m_questions.at(m_currentIndex);
}

std::shared_ptr<Question> SurveyController::getNextQuestion()
{
    // At the end of the run the index stays on the last question, so getPreviousQuestion() still
    // works from there.
    if (m_currentIndex + 1 < m_questions.size()) {
        ++m_currentIndex;
        return m_questions.at(m_currentIndex);
    }
    // Copy what grading needs now: a new run may start before it finishes.
    const SurveyGrader::Run run = SurveyGrader::gather(m_questions, m_answers, m_isFollowup);
    // The zero timer lets the caller receive its nullptr before gradingFinished() is emitted. With
    // this object as context, the call is dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, [this, run] { finishGrading(run); });
    return nullptr;
}

std::shared_ptr<Question> SurveyController::getPreviousQuestion()
{
    if (m_currentIndex < 1)
        return nullptr;
    --m_currentIndex;
    return m_questions.at(m_currentIndex);
}

std::optional<QList<int>> SurveyController::getCurrentAnswers() const
{
    // The answer list grows only as answers are stored, so a current position beyond its end
    // simply means not answered yet.
    if (m_currentIndex >= m_answers.size())
        return std::nullopt;
    if (const QList<int> *selection = std::get_if<QList<int>>(&m_answers.at(m_currentIndex)))
        return QList<int>(*selection);
    return std::nullopt;
}

std::optional<int> SurveyController::getCurrentAnswer() const
{
    const std::shared_ptr<Question> question = currentQuestion();
    if (!question || m_currentIndex >= m_answers.size())
        return std::nullopt;
    const std::optional<int> option = singleOption(m_answers.at(m_currentIndex));
    if (!option || !isValidOption(*question, *option))
        return std::nullopt;
    return option;
}

bool SurveyController::hasAnswerAt(int position) const
{
    return position >= 0 && position < m_answers.size() && isAnswered(m_answers.at(position));
}

bool SurveyController::isValidOption(const Question &question, int option) const
{
    return option >= 0 && option < question.choices.size();
}

void SurveyController::storeAnswer(SurveyAnswer answer)
{
    // Pads skipped positions so that the answer lands at the index of its question: at position 2
    // with no answers stored, two empty slots go in first.
    while (m_answers.size() < m_currentIndex)
        m_answers.append(SurveyAnswer());
    if (m_currentIndex < m_answers.size())
        m_answers[m_currentIndex] = std::move(answer);
    else
        m_answers.append(std::move(answer));
}

// The order matters: the comparison needs the old answer, which storeAnswer() overwrites, and the
// follow-up is inserted only after the old chain has been removed.
SurveyController::AnswerResult SurveyController::insertAnswer(int option)
{
    const std::shared_ptr<Question> question = currentQuestion();
    if (!question || question->isMultiChoice() || !isValidOption(*question, option)) {
        diagnostic(QStringLiteral("Answer refused: option %1").arg(option));
        return AnswerResult::Rejected;
    }

    const bool changed = checkIfAnswerChanged(option);

    // The run can end early only on a first, still unanswered question without a symptom, for
    // options at position 3 or later. The coin comes last, so it is tossed only when all else
    // holds.
    if (m_currentIndex >= m_answers.size() && m_currentIndex == 0
        && question->getSymptom().isEmpty() && option > 2 && m_randomBool && m_randomBool()) {
        setNewSurveyDate();
        return AnswerResult::EndedEarly;
    }
    storeAnswer(option);

    // The answer is stored before this return because a different option may lead to the follow-up
    // that is already next; the option changes while the question list stays as it is.
    if (!changed)
        return AnswerResult::Stored;
    const std::optional<QString> &next = question->choices.at(option).next;
    if (!next)
        return AnswerResult::Stored;
    QString error;
    std::shared_ptr<Question> followUp = buildQuestion(*next, &error);
    if (!followUp) {
        diagnostic(QStringLiteral("No follow-up question: ") + error);
        return AnswerResult::Stored;
    }
    // The follow-up goes directly behind the current question. From position 1 it takes index 2,
    // and a question that was at 2 moves to 3 together with its answer.
    const int at = m_currentIndex + 1;
    m_questions.insert(at, followUp);
    // Answers already given to later questions keep their questions: the
    // new follow-up gets an empty slot of its own.
    if (m_answers.size() > at)
        m_answers.insert(at, SurveyAnswer());
    return AnswerResult::Stored;
}

// Does more than check: when it finds a change, it also removes the follow-ups that the old answer
// brought in. False means that the question list already fits the new option.
bool SurveyController::checkIfAnswerChanged(int option)
{
    // Without a stored answer or a later question there is no old follow-up to remove.
    if (!hasAnswerAt(m_currentIndex) || m_currentIndex + 1 >= m_questions.size())
        return true;
    const SurveyAnswer &stored = m_answers.at(m_currentIndex);
    if (singleOption(stored) == option)
        return false;
    const Question &current = *m_questions.at(m_currentIndex);
    if (isValidOption(current, option)) {
        if (const std::optional<QString> &next = current.choices.at(option).next) {
            const std::shared_ptr<Question> followUp = buildQuestion(*next);
            // Both options lead to the same next question, so it and the answers behind it are
            // kept.
            if (followUp && *followUp == *m_questions.at(m_currentIndex + 1))
                return false;
        }
    }
    // Starts with an empty list, so the current question stays and only the chain behind it goes.
    QList<int> positions;
    deleteCascading(positions, m_currentIndex);
    return true;
}

// Walks from answer to answer for as long as the next question in the list is the one the chosen
// option names. If 1 led to 2 and 2 led to 3, a start at 1 collects 2 and 3. Positions passed in
// must be ascending and not beyond the start, since the removal relies on that order.
void SurveyController::deleteCascading(QList<int> &positions, int start)
{
    int a = start;
    while (a >= 0 && a < m_questions.size() - 1 && a < m_answers.size()) {
        // A multi-choice answer (or an empty slot) has no single chosen
        // option, so the chain ends there.
        const std::optional<int> option = singleOption(m_answers.at(a));
        const Question &question = *m_questions.at(a);
        if (!option || !isValidOption(question, *option))
            break;
        const std::optional<QString> &next = question.choices.at(*option).next;
        if (!next)
            break;
        const std::shared_ptr<Question> followUp = buildQuestion(*next);
        if (!followUp || !(*followUp == *m_questions.at(a + 1)))
            break;
        positions.append(a + 1);
        // A follow-up that has no answer slot yet is still removed, but the chain cannot continue
        // through it.
        if (a + 1 >= m_answers.size())
            break;
        ++a;
    }

    // Removing from the back keeps the smaller positions still to be handled valid.
    for (qsizetype i = positions.size() - 1; i >= 0; --i) {
        const int p = positions.at(i);
        if (p < 0 || p >= m_questions.size())
            continue;
        m_questions.removeAt(p);
        if (p < m_answers.size())
            m_answers.removeAt(p);
    }
}

SurveyController::AnswerResult SurveyController::insertAnswers(const QList<int> &selection)
{
    const std::shared_ptr<Question> question = currentQuestion();
    bool valid = question && question->isMultiChoice();
    // Refuses positions out of range and duplicates; an empty selection passes. The loop condition
    // also keeps a null question from being dereferenced.
    for (qsizetype i = 0; valid && i < selection.size(); ++i)
        valid = isValidOption(*question, selection.at(i)) && !selection.mid(0, i).contains(selection.at(i));
    if (!valid) {
        diagnostic(QStringLiteral("Answers refused"));
        return AnswerResult::Rejected;
    }

    // Has to run before anything is stored, because it finds the deselected options in the old
    // answer and removes their follow-ups.
    if (!checkIfNewAnswer(selection))
        return AnswerResult::Stored;

    // Looked up only now, since the call above may have changed the answer list.
    const QList<int> *old = hasAnswerAt(m_currentIndex)
        ? std::get_if<QList<int>>(&m_answers.at(m_currentIndex)) : nullptr;
    // Only newly selected options bring in follow-ups. With 0 and 2 stored and 2 and 3 selected,
    // just 3 does; the question for 2 was added earlier.
    QList<int> added;
    for (int p : selection) {
        if (!old || !old->contains(p))
            added.append(p);
    }
    for (int p : added) {
        // These follow-ups go to the end of the run, whereas insertAnswer() puts its follow-up
        // right behind the current question.
        const std::optional<QString> &next = question->choices.at(p).next;
        if (!next)
            continue;
        QString error;
        if (std::shared_ptr<Question> followUp = buildQuestion(*next, &error))
            m_questions.append(followUp);
        else
            diagnostic(QStringLiteral("No follow-up question: ") + error);
    }

    if (!old) {
        storeAnswer(selection);
        return AnswerResult::Stored;
    }
    // Options that stay selected keep their order; new ones follow.
    QList<int> merged = *old;
    for (int p : *old) {
        if (!selection.contains(p))
            merged.removeOne(p);
    }
    for (int p : selection) {
        if (!old->contains(p))
            merged.append(p);
    }
    // Stored 0, 2 and selected 2, 3 gives 2, 3. Selecting 2, 0 instead counts as a new answer, but
    // the merge leaves 0, 2.
    storeAnswer(merged);
    return AnswerResult::Stored;
}

// Like checkIfAnswerChanged(), this also edits the lists: follow-ups of options no longer selected
// are removed along with their chains.
bool SurveyController::checkIfNewAnswer(const QList<int> &selection)
{
    if (!hasAnswerAt(m_currentIndex))
        return true;
    // Answers are values here, so "the same list again" is the same content.
    const QList<int> *stored = std::get_if<QList<int>>(&m_answers.at(m_currentIndex));
    if (!stored)
        return true;
    if (*stored == selection)
        return false;
    // A copy of the whole stored selection, because the pointer refers into the list that the
    // deletions change. The loop skips the options that are still selected.
    const QList<int> deselected = *stored;
    // Held by value: the deletions below change both lists.
    const std::shared_ptr<Question> current = m_questions.at(m_currentIndex);
    for (int c : deselected) {
        if (selection.contains(c) || !isValidOption(*current, c))
            continue;
        const std::optional<QString> next = current->choices.at(c).next;
        if (!next)
            continue;
        const std::shared_ptr<Question> followUp = buildQuestion(*next);
        if (!followUp)
            continue;
        // Follow-ups of the current question always come after it. A question
        // up to here with the same text is another one; taking it out would
        // take the current position, or the one an answer belongs to, away.
        for (int i = m_currentIndex + 1; i < m_questions.size(); ++i) {
            if (*m_questions.at(i) == *followUp) {
                // The match itself is listed, so it is removed as well as the chain behind it. The
                // search then stops, as the indexes have shifted.
                QList<int> positions{i};
                deleteCascading(positions, i);
                break;
            }
        }
    }
    return true;
}

bool SurveyController::showWatchDialog() const
{
    if (m_answers.isEmpty())
        return false;
    if (isProtocolRunning())
        return false;
    if (m_isFollowup)
        return false;
    // Positions 0 to 2 qualify, the same options that can never trigger the early end in
    // insertAnswer().
    const std::optional<int> first = singleOption(m_answers.first());
    return first && *first < 3;
}

// Grades at once instead of through the event loop, so gradingFinished() is emitted before this
// returns.
SurveyGrader::Report SurveyController::gradeSurvey()
{
    finishGrading(SurveyGrader::gather(m_questions, m_answers, m_isFollowup));
    return m_lastGrading;
}

void SurveyController::finishGrading(const SurveyGrader::Run &run)
{
    m_lastGrading = SurveyGrader::grade(run, m_readAsset);
    Q_EMIT gradingFinished();
}

SurveyController &surveyController()
{
    // Created once and held by a plain pointer without a parent, so its destructor does not run at
    // program exit.
    static SurveyController *controller = new SurveyController;
    return *controller;
}
