/*
 * Builds questions from catalogue JSON and derives the texts shown for them. fromJson checks the
 * members in turn, hands each option to Choices::fromJson and fills a local object that is
 * returned only when everything passed, so a caller never gets a half-built question. The presence
 * of limits, not the type text, makes a question multi-choice. followupText and symptomDisplay are
 * static text helpers, usable without a question.
 */
#include "Question.h"

#include "StringExtension.h"

#include <QJsonArray>
#include <QStringList>

namespace {

const QString kFollowupPhrase = QStringLiteral("In the last 7 days, ");

QString orNull(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

QString Question::followupText(const QString &text)
{
    QString stripped = text;
    // Each occurrence is removed, not just a leading one, and the match is exact in case. What
    // remains may begin in lower case, hence the capitalising: "In the last 7 days, how often"
    // leaves "how often".
    stripped.remove(kFollowupPhrase, Qt::CaseSensitive);
    return StringExtension::capitalize(stripped);
}

std::optional<Question> Question::fromJson(const QJsonValue &json, bool isFollowup, QString *error)
{
    if (!json.isObject()) {
        fail(error, QStringLiteral("question entry is not an object"));
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    Question built;

    const QJsonValue text = object.value(QStringLiteral("question"));
    if (!text.isString()) {
        fail(error, QStringLiteral("missing \"question\" string"));
        return std::nullopt;
    }
    built.question = isFollowup ? followupText(text.toString()) : text.toString();

    const QJsonValue type = object.value(QStringLiteral("type"));
    if (!type.isString()) {
        fail(error, QStringLiteral("missing \"type\" string"));
        return std::nullopt;
    }
    built.type = type.toString();

    const QJsonValue next = object.value(QStringLiteral("next"));
    if (next.isString()) {
        built.next = next.toString();
    } else if (!next.isUndefined() && !next.isNull()) {
        fail(error, QStringLiteral("\"next\" is not a string"));
        return std::nullopt;
    }

    const QJsonValue options = object.value(QStringLiteral("options"));
    if (!options.isArray()) {
        fail(error, QStringLiteral("missing \"options\" array"));
        return std::nullopt;
    }
    // One bad option rejects the whole question, with that option's message passed on. The order
    // is kept, since the answer screen refers to options by index; an empty array is accepted.
    for (const QJsonValue &option : options.toArray()) {
        QString optionError;
        std::optional<Choices> choice = Choices::fromJson(option, &optionError);
        if (!choice) {
            fail(error, optionError);
            return std::nullopt;
        }
        built.choices.append(*choice);
    }

    // The selection bounds are read as elements 0 and 1, so both must be
    // numbers.
    const QJsonValue limits = object.value(QStringLiteral("limits"));
    // Absent or null limits leave the question single-choice.
    if (limits.isArray()) {
        const QJsonArray bounds = limits.toArray();
        if (bounds.size() < 2) {
            fail(error, QStringLiteral("\"limits\" needs two numbers"));
            return std::nullopt;
        }
        QList<double> values;
        // Elements past the second are checked and stored too, though lowerLimit() and
        // upperLimit() read just the first two: [1, 3, 9] still means 1 to 3.
        for (const QJsonValue &bound : bounds) {
            if (!bound.isDouble()) {
                fail(error, QStringLiteral("\"limits\" holds a non-number"));
                return std::nullopt;
            }
            values.append(bound.toDouble());
        }
        built.limits = values;
    } else if (!limits.isUndefined() && !limits.isNull()) {
        fail(error, QStringLiteral("\"limits\" is not an array"));
        return std::nullopt;
    }

    const QJsonValue meta = object.value(QStringLiteral("meta"));
    if (meta.isObject()) {
        built.meta = meta.toObject();
    } else if (!meta.isUndefined() && !meta.isNull()) {
        fail(error, QStringLiteral("\"meta\" is not an object"));
        return std::nullopt;
    }
    return built;
}

QString Question::getSymptom() const
{
    if (!meta)
        return QString();
    const QJsonValue symptom = meta->value(QStringLiteral("symptom"));
    // A symptom of another type is no load error; it reads as empty text here.
    return symptom.isString() ? symptom.toString() : QString();
}

QString Question::getSymptomDisplay() const
{
    return symptomDisplay(getSymptom());
}

QString Question::symptomDisplay(const QString &symptom)
{
    QString display;
    // Room for the worst case, a blank before nearly every letter.
    display.reserve(symptom.size() * 2);
    for (qsizetype i = 0; i < symptom.size(); ++i) {
        const QChar c = symptom.at(i);
        // "ChestPain" becomes "Chest Pain"; a run of capitals is split letter by letter, "ABC" to
        // "A B C". Accented capitals get no blank.
        if (i > 0 && c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            display += QLatin1Char(' ');
        display += c;
    }
    return display;
}

QString Question::toString() const
{
    QStringList choiceTexts;
    for (const Choices &choice : choices)
        choiceTexts << choice.toString();
    // Null here marks a single-choice question. Meta and selectedCount are left out of the text.
    QString limitsText = QStringLiteral("null");
    if (limits) {
        QStringList bounds;
        for (double bound : *limits)
            bounds << QString::number(bound);
        limitsText = QLatin1Char('[') + bounds.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return QStringLiteral("question: ") + question + QStringLiteral(",type: ") + type
        + QStringLiteral(",next: ") + orNull(next) + QStringLiteral(", choices: [")
        + choiceTexts.join(QStringLiteral(", ")) + QStringLiteral("], limits: ") + limitsText;
}
