#pragma once

#include "SurveyAnswer.h"
#include "SurveyAssets.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class Question;

// Turns the answers of a finished run into one score per symptom and
// updates the crucial symptoms and the schedule accordingly.
class SurveyGrader
{
public:
    // What grading needs from a run, copied when the run ends.
    struct Run
    {
        bool isFollowup = false;
        // Symptom -> answered labels; symptoms in order of first question.
        QList<std::pair<QString, QStringList>> symptomAnswers;
    };

    struct Report
    {
        // False when grading stopped early (preferences or table unreadable).
        bool completed = false;
        QList<std::pair<QString, int>> scores;
        QStringList crucialSymptoms;
        bool crucialChanged = false;
    };

    static Run gather(const QList<std::shared_ptr<Question>> &questions,
                      const QList<SurveyAnswer> &answers, bool isFollowup);

    // Scores the run and writes the schedule effects.
    static Report grade(const Run &run, const SurveyAssets::Reader &readAsset);
};
