// Checks the shipped question catalogue and grading table against the rules
// the survey engine and the screens rely on.
#include "features/survey/engine/GradingTable.h"
#include "features/survey/engine/Question.h"
#include "features/survey/engine/SurveyAssets.h"
#include "SurveyTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <algorithm>
#include <cmath>

namespace {

// One place in the grading table: the top-level member and the labels leading down from it.
struct ScorePath
{
    QString member;
    QStringList labels;
    // QList::contains() in everyScoreIsReachable needs this comparison.
    bool operator==(const ScorePath &other) const = default;
};

// For failure messages: member "double" with labels A and B reads "double/A/B".
QString pathText(const ScorePath &path)
{
    return path.member + QLatin1Char('/') + path.labels.join(QLatin1Char('/'));
}

} // namespace

class TestSurveyCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyEntryBuilds();
    void everyNextResolves();
    void openingQuestion();
    void symptomQuestions();
    void everySymptomHasFirstFollowupQuestion();
    void everyEntryIsReachable();
    void noQuestionTwiceInARun();
    void reachableTextsAreDistinct();
    void everyAnswerPathIsScored();
    void everyScoreIsReachable();
    void formatFeaturesAreUsed();
    void chestPainCanBecomeCrucial();
    void noneOfTheseOnTheFirstPage();
    void weightsInPoundsFirst();
    void aSymptomEndsAfterOneAnswer();

private:
    QStringList idsReachableFrom(const QStringList &starts) const;
    QStringList symptoms() const;
    // Label sequences a run can collect for one symptom, from its first question.
    QList<QStringList> answerPaths(const QString &id) const;
    // Every question text (as the regular survey shows it) and option label.
    QStringList shownTexts() const;

    // The raw entries by id, kept beside the built ones so that an entry that fails to build can
    // still be named.
    QJsonObject m_catalogue;
    // Checked once in initTestCase; the tests dereference it without asking again.
    std::optional<GradingTable> m_table;
    // Entries built with the flag false. The links between questions are followed through this
    // hash in every test, also for follow-up chains.
    QHash<QString, Question> m_regular;
    // The same ids built with the flag true; the tests use only their presence and their question
    // text.
    QHash<QString, Question> m_followup;
};

// Qt Test runs this before the test functions and runs none of them if it fails, so they can count
// on a parsed catalogue and table.
void TestSurveyCatalogue::initTestCase()
{
    const SurveyAssets::Reader read = SurveyTest::shippedAssets();
    const std::optional<QByteArray> questions = read(SurveyAssets::questionsName);
    const std::optional<QByteArray> grading = read(SurveyAssets::gradingName);
    QVERIFY(questions);
    QVERIFY(grading);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*questions, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isObject());
    m_catalogue = document.object();
    m_table = GradingTable::fromJson(*grading);
    QVERIFY(m_table);
    // An entry that does not build is left out here without failing, so that everyEntryBuilds can
    // report it by id.
    for (auto it = m_catalogue.constBegin(); it != m_catalogue.constEnd(); ++it) {
        if (auto built = Question::fromJson(it.value(), false))
            m_regular.insert(it.key(), *built);
        if (auto built = Question::fromJson(it.value(), true))
            m_followup.insert(it.key(), *built);
    }
}

void TestSurveyCatalogue::everyEntryBuilds()
{
    for (const QString &id : m_catalogue.keys()) {
        QString error;
        // Built a second time only to obtain the error text, which initTestCase did not keep.
        QVERIFY2(Question::fromJson(m_catalogue.value(id), false, &error), qPrintable(id + ": " + error));
        QVERIFY2(m_followup.contains(id), qPrintable(id));
        QVERIFY2(!m_regular.value(id).choices.isEmpty(), qPrintable(id + " has no options"));
        QVERIFY2(!m_regular.value(id).question.isEmpty(), qPrintable(id));
        QVERIFY2(!m_followup.value(id).question.isEmpty(), qPrintable(id));
    }
}

// An option without a next id ends its chain and needs no check. Ids are looked up in the raw
// catalogue, so a target that exists but does not build is left to everyEntryBuilds.
void TestSurveyCatalogue::everyNextResolves()
{
    for (auto it = m_regular.constBegin(); it != m_regular.constEnd(); ++it) {
        for (const Choices &choice : it.value().choices) {
            if (choice.next)
                QVERIFY2(m_catalogue.contains(*choice.next), qPrintable(it.key() + " -> " + *choice.next));
        }
    }
}

void TestSurveyCatalogue::openingQuestion()
{
    QVERIFY(m_regular.contains(QStringLiteral("Opening")));
    // value() returns a temporary; binding it to a const reference keeps it alive until the
    // function ends.
    const Question &opening = m_regular.value(QStringLiteral("Opening"));
    QVERIFY(!opening.isMultiChoice());
    QCOMPARE(opening.getSymptom(), QString());
    // Options 0-2 offer the watch protocol, 3 and up may end the run early.
    QVERIFY(opening.choices.size() >= 5);
    for (const Choices &choice : opening.choices)
        QVERIFY2(choice.next, qPrintable(choice.label)); // a run that goes on asks more
}

// Checks each link between two questions from the side of the question that holds the option.
// Links between questions without a symptom are free.
void TestSurveyCatalogue::symptomQuestions()
{
    for (auto it = m_regular.constBegin(); it != m_regular.constEnd(); ++it) {
        const Question &question = it.value();
        const QString symptom = question.getSymptom();
        for (const Choices &choice : question.choices) {
            if (!choice.next)
                continue;
            // An unknown id would give a default-built Question here; everyNextResolves is the
            // test that names such ids.
            const Question &next = m_regular.value(*choice.next);
            if (!symptom.isEmpty()) {
                // A symptom's chain stays with that symptom.
                QCOMPARE(next.getSymptom(), symptom);
            } else if (!next.getSymptom().isEmpty()) {
                // Chains are entered at their first question only.
                QCOMPARE(*choice.next, next.getSymptom() + QStringLiteral("-1"));
            }
        }
        if (symptom.isEmpty())
            continue;
        QVERIFY2(!question.isMultiChoice(), qPrintable(it.key()));
        // Names are written like "ShortnessOfBreath". at(0) needs a non-empty string, which the
        // check above ensures.
        QVERIFY2(!symptom.contains(QLatin1Char(' ')) && symptom.at(0).isUpper(), qPrintable(symptom));
    }
}

void TestSurveyCatalogue::everySymptomHasFirstFollowupQuestion()
{
    const QStringList names = symptoms();
    // A minimum count keeps the loop below from passing on an empty or nearly empty list.
    QVERIFY(names.size() >= 5);
    for (const QString &symptom : names) {
        const QString id = symptom + QStringLiteral("-1");
        QVERIFY2(m_regular.contains(id), qPrintable(id));
        QCOMPARE(m_regular.value(id).getSymptom(), symptom);
    }
}

void TestSurveyCatalogue::everyEntryIsReachable()
{
    // Two kinds of start: "Opening" for a regular run, and the first question of each symptom for
    // a follow-up.
    QStringList starts{QStringLiteral("Opening")};
    for (const QString &symptom : symptoms())
        starts << symptom + QStringLiteral("-1");
    QStringList reachable = idsReachableFrom(starts);
    QStringList all = m_catalogue.keys();
    // keys() and the walk give different orders, and the walk lists an id once, so sorted lists
    // are equal exactly when no entry is left out.
    reachable.sort();
    all.sort();
    QCOMPARE(reachable, all);
}

void TestSurveyCatalogue::noQuestionTwiceInARun()
{
    // Each entry is brought in by the options of one question only, the
    // options of a multi-choice question lead to different entries, and no
    // chain leads back: an entry can then join a run once at most.
    QHash<QString, QString> parent;
    for (auto it = m_regular.constBegin(); it != m_regular.constEnd(); ++it) {
        QSet<QString> seen;
        for (const Choices &choice : it.value().choices) {
            if (!choice.next)
                continue;
            QVERIFY2(*choice.next != QLatin1String("Opening"), qPrintable(it.key()));
            // Several options of a multi-choice question can be picked together, so a shared
            // target would join the run twice. With a single choice only one option is taken, and
            // options may share a target.
            if (it.value().isMultiChoice()) {
                QVERIFY2(!seen.contains(*choice.next), qPrintable(it.key() + " -> " + *choice.next));
                seen.insert(*choice.next);
            }
            // The default makes a first visit pass. If A and then B lead to C, B finds A recorded
            // as the parent and the check fails.
            const QString previous = parent.value(*choice.next, it.key());
            QVERIFY2(previous == it.key(), qPrintable(*choice.next + " follows " + previous + " and " + it.key()));
            parent.insert(*choice.next, it.key());
        }
    }
    // Walks from each entry up through its parents. Without a loop the walk takes at most
    // parent.size() steps; with two entries leading to each other, steps 0 to 2 pass and step 3
    // fails.
    for (const QString &id : parent.keys()) {
        QString at = id;
        for (int steps = 0; parent.contains(at); ++steps) {
            QVERIFY2(steps <= parent.size(), qPrintable(id + " is in a loop"));
            at = parent.value(at);
        }
    }
}

// Texts are compared within the regular wording and within the follow-up wording, each on its own,
// so the same text may appear once in both.
void TestSurveyCatalogue::reachableTextsAreDistinct()
{
    QHash<QString, QString> regularTexts;
    for (const QString &id : idsReachableFrom({QStringLiteral("Opening")})) {
        const QString text = m_regular.value(id).question;
        QVERIFY2(!regularTexts.contains(text), qPrintable(id + " and " + regularTexts.value(text)));
        regularTexts.insert(text, id);
    }
    QStringList firsts;
    for (const QString &symptom : symptoms())
        firsts << symptom + QStringLiteral("-1");
    QHash<QString, QString> followupTexts;
    // The ids come from the regular links, the texts from the follow-up build.
    for (const QString &id : idsReachableFrom(firsts)) {
        const QString text = m_followup.value(id).question;
        QVERIFY2(!followupTexts.contains(text), qPrintable(id + " and " + followupTexts.value(text)));
        followupTexts.insert(text, id);
    }
}

// Goes from the catalogue to the table: each sequence of one to four labels must map to a path,
// and that path must be found. everyScoreIsReachable checks the opposite direction.
void TestSurveyCatalogue::everyAnswerPathIsScored()
{
    for (const QString &symptom : symptoms()) {
        const QList<QStringList> paths = answerPaths(symptom + QStringLiteral("-1"));
        QVERIFY(!paths.isEmpty());
        for (const QStringList &labels : paths) {
            const QString where = symptom + QStringLiteral(": ") + labels.join(QStringLiteral(" / "));
            QVERIFY2(labels.size() >= 1 && labels.size() <= 4, qPrintable(where));
            const std::optional<GradingTable::Path> path = GradingTable::pathFor(symptom, labels);
            QVERIFY2(path && m_table->lookup(*path), qPrintable("no score for " + where));
        }
    }
}

void TestSurveyCatalogue::everyScoreIsReachable()
{
    // The table paths that real answers lead to; a leaf outside this list could never be used.
    QList<ScorePath> used;
    for (const QString &symptom : symptoms()) {
        for (const QStringList &labels : answerPaths(symptom + QStringLiteral("-1"))) {
            if (const auto path = GradingTable::pathFor(symptom, labels))
                used.append({path->member, path->labels});
        }
    }

    // How many labels lead from each member to a score.
    const QHash<QString, int> depth{{"single", 1}, {"double", 2}, {"triple", 3}};
    QStringList members = m_table->json().keys();
    members.sort();
    // An extra member would not be walked below, so the names have to match exactly.
    QCOMPARE(members, QStringList({"double", "single", "triple"}));
    for (auto it = depth.constBegin(); it != depth.constEnd(); ++it) {
        // Walk every leaf of the tree.
        QList<std::pair<QStringList, QJsonValue>> pending{{{}, m_table->json().value(it.key())}};
        // A stack replaces recursion. For "double" the labels grow from none to [A] to [A, B]; at
        // two labels the node must be a score.
        while (!pending.isEmpty()) {
            const auto [labels, node] = pending.takeLast();
            if (labels.size() == it.value()) {
                const ScorePath leaf{it.key(), labels};
                // toInt() gives 0 for a number that is not whole, so 1.5 is compared with 0 and
                // fails, while 2 equals 2.
                QVERIFY2(node.isDouble() && node.toDouble() == double(node.toInt()), qPrintable(pathText(leaf)));
                QVERIFY2(used.contains(leaf), qPrintable("unreachable score " + pathText(leaf)));
                continue;
            }
            // A number that comes too early, such as one label deep in "triple", fails here.
            QVERIFY2(node.isObject(), qPrintable(it.key() + "/" + labels.join('/')));
            const QJsonObject level = node.toObject();
            for (auto child = level.constBegin(); child != level.constEnd(); ++child)
                pending.append({labels + QStringList{child.key()}, child.value()});
        }
    }
}

// Makes sure the shipped catalogue keeps exercising each format feature; removing the last use of
// one fails the test even if the catalogue is otherwise valid.
void TestSurveyCatalogue::formatFeaturesAreUsed()
{
    bool exclusiveInLimitedMulti = false, icons = false, decimalColour = false, hexColour = false;
    bool longQuestion = false, emojiFirst = false, textFirst = false;
    for (auto it = m_regular.constBegin(); it != m_regular.constEnd(); ++it) {
        const Question &question = it.value();
        longQuestion |= question.choices.size() > 12;
        (question.choices.first().hasIcon() ? emojiFirst : textFirst) = true;
        for (const Choices &choice : question.choices) {
            icons |= choice.hasIcon();
            // The upper limit must be below the number of options to restrict anything: limits 1
            // to 3 over six options count, 1 to 6 do not.
            exclusiveInLimitedMulti |= question.isMultiChoice() && choice.isExclusive()
                && question.lowerLimit() >= 1 && question.upperLimit() < question.choices.size();
            if (choice.color) {
                QVERIFY2(choice.colorArgb(), qPrintable(*choice.color));
                (choice.color->startsWith(QLatin1String("0x")) ? hexColour : decimalColour) = true;
            }
        }
    }
    QVERIFY(exclusiveInLimitedMulti);
    QVERIFY(icons);
    QVERIFY(emojiFirst);
    QVERIFY(textFirst);
    QVERIFY(decimalColour);
    QVERIFY(hexColour);
    QVERIFY(longQuestion);

    QVERIFY(symptoms().contains(QStringLiteral("Pain")));
    // Each way through the Pain chain has exactly two answers.
    for (const QStringList &labels : answerPaths(QStringLiteral("Pain-1")))
        QCOMPARE(labels.size(), 2);
    QVERIFY(symptoms().contains(QStringLiteral("ShortnessOfBreath")));
    QCOMPARE(Question::symptomDisplay(QStringLiteral("ShortnessOfBreath")), QStringLiteral("Shortness Of Breath"));

    QSet<qsizetype> lengths;
    for (const QString &symptom : symptoms()) {
        for (const QStringList &labels : answerPaths(symptom + QStringLiteral("-1")))
            lengths.insert(labels.size());
    }
    // Compares the whole set, so each length from 1 to 4 must occur and no other may.
    QCOMPARE(lengths, QSet<qsizetype>({1, 2, 3, 4}));
}

void TestSurveyCatalogue::chestPainCanBecomeCrucial()
{
    // "Pain" scores only its second answer, so where it hurts is never
    // scored: chest pain is a symptom of its own that can reach 2.
    int entries = 0;
    for (auto it = m_regular.constBegin(); it != m_regular.constEnd(); ++it) {
        const QString symptom = it.value().getSymptom();
        for (const Choices &choice : it.value().choices) {
            if (!choice.label.contains(QLatin1String("chest"), Qt::CaseInsensitive))
                continue;
            const QString where = it.key() + QStringLiteral(": ") + choice.label;
            QVERIFY2(symptom != QLatin1String("Pain"), qPrintable(where + " is never scored"));
            // Counts only options that lead from a question without a symptom into a chain; other
            // mentions of the chest are passed over.
            if (!symptom.isEmpty() || !choice.next)
                continue;
            ++entries;
            const QString chain = m_regular.value(*choice.next).getSymptom();
            QVERIFY2(!chain.isEmpty() && chain != QLatin1String("Pain"), qPrintable(where));
            int best = 0;
            // The paths start at the linked question, so the chest option's own label is not part
            // of what is scored.
            for (const QStringList &labels : answerPaths(*choice.next))
                best = std::max(best, m_table->score(chain, labels));
            QVERIFY2(best >= 2, qPrintable(where + " scores at most " + QString::number(best)));
        }
    }
    // Exactly one such option: none would make the checks above empty, and a second needs a
    // decision here.
    QCOMPARE(entries, 1);
}

void TestSurveyCatalogue::noneOfTheseOnTheFirstPage()
{
    // The answer screen shows six options a page; a none-of-these answer
    // on a later page is easily missed. A list longer than a page keeps the
    // paging in use.
    constexpr int pageSize = 6;
    bool exclusive = false, paged = false;
    for (auto it = m_regular.constBegin(); it != m_regular.constEnd(); ++it) {
        const QList<Choices> &choices = it.value().choices;
        for (int i = 0; i < choices.size(); ++i) {
            if (!choices.at(i).isExclusive())
                continue;
            // Indexes count from 0, so 5 is the last place on the first page and 6 already fails.
            QVERIFY2(i < pageSize, qPrintable(it.key() + ": " + choices.at(i).label + " at " + QString::number(i)));
            exclusive = true;
            // Only a long list that also has an exclusive option counts, since that is where the
            // position matters.
            paged |= choices.size() > pageSize;
        }
    }
    QVERIFY(exclusive);
    QVERIFY(paged);
}

void TestSurveyCatalogue::weightsInPoundsFirst()
{
    // The shell speaks US English: a weight is given in pounds, the
    // kilograms after it in brackets, the two about equal.
    static const QRegularExpression quantity(QStringLiteral(R"(\d\s*(kg|kilo|lb|pound))"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pair(QStringLiteral(R"((\d+(?:\.\d+)?) lb \((\d+(?:\.\d+)?) kg\))"));
    int weights = 0;
    for (const QString &text : shownTexts()) {
        if (!text.contains(quantity))
            continue;
        QString rest = text;
        for (const QRegularExpressionMatch &match : pair.globalMatch(text)) {
            ++weights;
            const double pounds = match.captured(1).toDouble();
            const double kilograms = match.captured(2).toDouble();
            // "11 lb (5 kg)" passes, as 5 kg is about 11.02 lb; "10 lb (5 kg)" is off by about
            // 1.02 and fails.
            QVERIFY2(std::abs(pounds - kilograms * 2.20462) <= 1.0, qPrintable(text));
            rest.replace(match.captured(0), QString());
        }
        // With the correct pairs cut out, a remaining weight stands alone or in the wrong order:
        // "11 lb (5 kg) or 3 kg" leaves " or 3 kg" and fails.
        QVERIFY2(!rest.contains(quantity), qPrintable(text));
    }
    QVERIFY(weights >= 2); // the question and its answer
}

void TestSurveyCatalogue::aSymptomEndsAfterOneAnswer()
{
    // The one-answer form of the "single" rule, reached from the catalogue.
    QStringList reached;
    for (const QString &symptom : symptoms()) {
        for (const QStringList &labels : answerPaths(symptom + QStringLiteral("-1"))) {
            if (labels.size() != 1)
                continue;
            const std::optional<GradingTable::Path> path = GradingTable::pathFor(symptom, labels);
            QVERIFY(path);
            // A lone label is itself the key: the answer [A] must become member "single" with
            // labels [A].
            QCOMPARE(path->member, QStringLiteral("single"));
            QCOMPARE(path->labels, labels);
            QVERIFY2(m_table->lookup(*path), qPrintable(symptom + ": " + labels.first()));
            reached << symptom;
        }
    }
    QVERIFY(!reached.isEmpty());
}

// Breadth-first walk along the next ids, with the starts included in the result. Skipping ids
// already reached keeps it finite even if the catalogue has a loop, and unknown ids are dropped.
QStringList TestSurveyCatalogue::idsReachableFrom(const QStringList &starts) const
{
    QStringList reached;
    QStringList pending = starts;
    while (!pending.isEmpty()) {
        const QString id = pending.takeFirst();
        if (reached.contains(id) || !m_regular.contains(id))
            continue;
        reached << id;
        for (const Choices &choice : m_regular.value(id).choices) {
            if (choice.next)
                pending << *choice.next;
        }
    }
    return reached;
}

QStringList TestSurveyCatalogue::shownTexts() const
{
    QStringList texts;
    for (const Question &question : m_regular) {
        texts << question.question;
        for (const Choices &choice : question.choices)
            texts << choice.label;
    }
    return texts;
}

QStringList TestSurveyCatalogue::symptoms() const
{
    QStringList names;
    for (const Question &question : m_regular) {
        const QString symptom = question.getSymptom();
        if (!symptom.isEmpty() && !names.contains(symptom))
            names << symptom;
    }
    // QHash has no fixed order; sorting keeps the order of checks and messages the same from run
    // to run.
    names.sort();
    return names;
}

// Depth-first, with each option taken as the single answer to its question. If A ends the chain
// and B leads to a question with C and D, the result is [A], [B, C], [B, D]. The chain must not
// lead back to itself, or the recursion would not end; noQuestionTwiceInARun checks that rule.
QList<QStringList> TestSurveyCatalogue::answerPaths(const QString &id) const
{
    QList<QStringList> paths;
    if (!m_regular.contains(id))
        return paths;
    for (const Choices &choice : m_regular.value(id).choices) {
        if (!choice.next) {
            paths.append({choice.label});
            continue;
        }
        // An unknown next id gives no paths, so the sequences through that option vanish from the
        // result.
        for (const QStringList &rest : answerPaths(*choice.next))
            paths.append(QStringList{choice.label} + rest);
    }
    return paths;
}

// Runs the test slots without creating an application object.
QTEST_APPLESS_MAIN(TestSurveyCatalogue)
#include "tst_survey_catalogue.moc"
