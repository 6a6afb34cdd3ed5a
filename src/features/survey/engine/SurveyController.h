#pragma once

#include "Question.h"
#include "SurveyAnswer.h"
#include "SurveyAssets.h"
#include "SurveyGrader.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The survey engine: the questions of one run in the order they are asked,
// the answers given so far and the current position. Answers bring in the
// follow-up questions their options name; changed answers take the old
// follow-ups out again. Moving past the last question starts the grading.
class SurveyController : public QObject
{
    Q_OBJECT
public:
    enum class AnswerResult {
        Stored,     // the answer is stored (follow-ups brought in as needed)
        EndedEarly, // first answer of a regular run ended the run; not stored
        Rejected,   // not an answer to the current question; nothing changed
    };

    explicit SurveyController(QObject *parent = nullptr);

    // Where the two JSON documents are read from (default ":/assets").
    void setAssetReader(SurveyAssets::Reader reader);
    // The coin of the early end (default: even odds).
    void setRandomBool(std::function<bool()> randomBool);

    // Starts a new run. False when no question can be asked; lastError() then
    // holds a short text the screen can show before staying home.
    bool init(bool followUp);
    QString lastError() const { return m_lastError; }

    // The question shown now (nullptr before a successful init).
    std::shared_ptr<Question> currentQuestion() const;
    // The next question, made current; nullptr at the end of the run, which
    // also starts the grading (finished later, see gradingFinished()).
    std::shared_ptr<Question> getNextQuestion();
    // The previous question, made current; nullptr at the first position.
    std::shared_ptr<Question> getPreviousQuestion();

    // Copy of the stored multi-choice answer of the current position.
    std::optional<QList<int>> getCurrentAnswers() const;
    // Stored single-choice answer of the current position, if it is one of
    // the current question's options.
    std::optional<int> getCurrentAnswer() const;

    // Stores the answer to the current single-choice question.
    AnswerResult insertAnswer(int option);
    // Stores the answer to the current multi-choice question (positions in
    // the order they were selected).
    AnswerResult insertAnswers(const QList<int> &selection);

    bool checkIfAnswerChanged(int option);
    bool checkIfNewAnswer(const QList<int> &selection);
    // Removes the positions listed plus the chain of follow-ups answered
    // from `start` on; `positions` is extended with the chain.
    void deleteCascading(QList<int> &positions, int start);

    // Whether the end of this run offers the watch-monitoring protocol.
    bool showWatchDialog() const;

    // Grades the run as it stands now and applies the schedule effects.
    SurveyGrader::Report gradeSurvey();
    // Report of the last grading that finished.
    const SurveyGrader::Report &lastGrading() const { return m_lastGrading; }

    const QList<std::shared_ptr<Question>> &questions() const { return m_questions; }
    const QList<SurveyAnswer> &answers() const { return m_answers; }
    int currentIndex() const { return m_currentIndex; }
    bool isFollowup() const { return m_isFollowup; }

    // Builds the catalogue entry `id` for this run; nullptr when it is
    // missing or malformed (*error says why).
    std::shared_ptr<Question> buildQuestion(const QString &id, QString *error = nullptr) const;

Q_SIGNALS:
    void gradingFinished();

private:
    bool hasAnswerAt(int position) const;
    bool isValidOption(const Question &question, int option) const;
    void storeAnswer(SurveyAnswer answer);
    void finishGrading(const SurveyGrader::Run &run);

    QList<std::shared_ptr<Question>> m_questions;
    QList<SurveyAnswer> m_answers;
    std::optional<QJsonObject> m_symptomsJson;
    int m_currentIndex = 0;
    bool m_isFollowup = false;

    SurveyAssets::Reader m_readAsset;
    std::function<bool()> m_randomBool;
    QString m_lastError;
    SurveyGrader::Report m_lastGrading;
};

// The process-wide controller, created on first use.
SurveyController &surveyController();
