#pragma once

#include "Choices.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// One question of the survey catalogue. The survey controller owns the
// objects of a run; the answer screen marks `selectedCount` and the options'
// `selected` on those same objects.
class Question
{
public:
    QString question;
    QString type;
    std::optional<QString> next;
    QList<Choices> choices;
    // Present: multi-choice, [lower, upper] bounds of the selection.
    std::optional<QList<double>> limits;
    int selectedCount = 0;
    std::optional<QJsonObject> meta;

    // Builds a question from one catalogue entry. For the follow-up survey
    // the phrase "In the last 7 days, " is dropped and the text capitalised.
    // nullopt (and *error set) when a required member is missing or a member
    // has the wrong JSON type.
    static std::optional<Question> fromJson(const QJsonValue &json, bool isFollowup = false,
                                            QString *error = nullptr);
    // The text a follow-up run shows for a catalogue text.
    static QString followupText(const QString &text);

    bool isMultiChoice() const { return limits.has_value(); }
    // Lower/upper selection bounds of a multi-choice question (0 when not).
    double lowerLimit() const { return limits ? limits->value(0) : 0; }
    double upperLimit() const { return limits ? limits->value(1) : 0; }

    // "" when there is no meta or no "symptom" text in it.
    QString getSymptom() const;
    // The symptom name split before each capital letter but the first.
    QString getSymptomDisplay() const;
    static QString symptomDisplay(const QString &symptom);

    // Diagnostic text form.
    QString toString() const;

    // Questions are the same question when their texts are equal.
    friend bool operator==(const Question &a, const Question &b) { return a.question == b.question; }
};
