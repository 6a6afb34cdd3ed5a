/*
 * Grades a run in two steps. gather() reduces questions and answers to plain labels grouped by
 * symptom, so the result no longer depends on the controller's lists. grade() scores each group
 * with the grading table, updates the list of crucial symptoms and then writes to the preferences
 * and the schedule. Both reads come before the first write, so a failed read leaves the stored
 * state untouched.
 */
#include "SurveyGrader.h"

#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "GradingTable.h"
#include "Question.h"
#include "schedule/PreferenceKeys.h"
#include "schedule/Schedule.h"

#include <QJsonArray>

namespace {

QString scoresText(const QList<std::pair<QString, int>> &scores)
{
    QStringList entries;
    for (const auto &[symptom, score] : scores)
        entries << symptom + QStringLiteral(": ") + QString::number(score);
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

SurveyGrader::Run SurveyGrader::gather(const QList<std::shared_ptr<Question>> &questions,
                                       const QList<SurveyAnswer> &answers, bool isFollowup)
{
    Run run;
    run.isFollowup = isFollowup;
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const Question &question = *questions.at(i);
        const QString symptom = question.getSymptom();
        // Questions that name no symptom take no part in the scoring.
        if (symptom.isEmpty())
            continue;
        auto entry = std::find_if(run.symptomAnswers.begin(), run.symptomAnswers.end(),
                                  [&](const auto &e) { return e.first == symptom; });
        if (entry == run.symptomAnswers.end()) {
            run.symptomAnswers.append({symptom, {}});
            // Fetched again after the append, which may move the list's storage and invalidate the
            // old iterator.
            entry = run.symptomAnswers.end() - 1;
        }
        // An unusable answer keeps its place as a label no table holds, so
        // the symptom's path scores 0 instead of shifting to other labels.
        QString label;
        const std::optional<int> option = i < answers.size() ? singleOption(answers.at(i)) : std::nullopt;
        if (option && *option >= 0 && *option < question.choices.size())
            label = question.choices.at(*option).label;
        else
            diagnostic(QStringLiteral("No usable answer for: ") + question.question);
        entry->second.append(label);
    }
    return run;
}

SurveyGrader::Report SurveyGrader::grade(const Run &run, const SurveyAssets::Reader &readAsset)
{
    Report report;
    PreferencesStore &store = PreferencesStore::instance();

    // A regular run adds to the stored symptoms, while a follow-up run starts from an empty list
    // and so replaces them. With A stored and scores of A 1 and B 2, a regular run ends with A and
    // B, a follow-up with B alone.
    if (!run.isFollowup) {
        const std::optional<QStringList> stored =
            store.readAll().stringListValue(PreferenceKeys::crucialSymptoms);
        if (!stored) {
            diagnostic(QStringLiteral("Grading stopped: stored crucial symptoms are unreadable"));
            return report;
        }
        report.crucialSymptoms = *stored;
    }

    const std::optional<QByteArray> bytes = readAsset ? readAsset(SurveyAssets::gradingName) : std::nullopt;
    const std::optional<GradingTable> table = bytes ? GradingTable::fromJson(*bytes) : std::nullopt;
    if (!table) {
        diagnostic(QStringLiteral("Grading stopped: the grading table cannot be read"));
        return report;
    }

    for (const auto &[symptom, labels] : run.symptomAnswers) {
        const int score = table->score(symptom, labels);
        diagnostic(scoresText(report.scores));
        report.scores.append({symptom, score});
        // A score of 2 is the lowest that makes a symptom crucial; one already listed is not added
        // twice and does not count as a change.
        if (score >= 2 && !report.crucialSymptoms.contains(symptom)) {
            report.crucialSymptoms.append(symptom);
            report.crucialChanged = true;
        }
    }
    diagnostic(QStringLiteral("crucial + ") + (run.isFollowup ? QStringLiteral("true") : QStringLiteral("false")));

    if (report.crucialChanged) {
        store.writeValue(PreferenceKeys::crucialSymptoms, QJsonArray::fromStringList(report.crucialSymptoms));
        // In a follow-up run, no change means that no symptom reached 2, so the stored list is
        // cleared. A regular run without a change leaves it alone.
        setCrucialSymptomsDate(false);
    } else if (run.isFollowup) {
        store.writeValue(PreferenceKeys::crucialSymptoms, QJsonArray());
        setCrucialSymptomsDate(true);
    }
    if (!run.isFollowup)
        setNewSurveyDate();

    report.completed = true;
    return report;
}
