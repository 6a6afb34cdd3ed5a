/*
 * Checks how survey questions and their options are built from JSON, and the small text and color
 * helpers behind them. Most cases parse one valid entry, change a single member and pass the
 * result to Question::fromJson, so a failing row points at that member. capitalize() and
 * Choices::parseColor() are called directly, without an entry. Each test parses its own copy of
 * the entry, so the tests can run in any order.
 */
#include "features/survey/engine/Choices.h"
#include "features/survey/engine/Question.h"
#include "features/survey/engine/StringExtension.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object here rather
// than an error. A typo in a literal therefore shows up later, as an entry that fromJson()
// refuses.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The two options complement each other: the first has an icon, a color and a "next" but no
// "reset", the second has a "reset" and none of the others. There is no "limits" member, so the
// entry is single choice until a test adds one.
const char *kCoughEntry = R"({
  "question": "In the last 7 days, how often did you Cough?",
  "type": "single",
  "next": null,
  "options": [
    {"icon": "x", "color": "0xFF33C600", "label": "Rarely", "next": "Cough-2"},
    {"label": "None", "reset": []}
  ],
  "meta": {"symptom": "Cough", "area": "breathing"}
})";

} // namespace

// Qt Test finds the slots by name: a slot ending in _data fills the table for the slot without
// that suffix, which then runs once per row. Renaming one of a pair without the other separates
// the test from its rows.
class TestSurveyModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void capitalize_data();
    void capitalize();
    void followupText_data();
    void followupText();
    void regularTextKept();
    void symptomDisplay_data();
    void symptomDisplay();
    void symptomMissing_data();
    void symptomMissing();
    void parseColor_data();
    void parseColor();
    void badColorStillBuilds();
    void fromJsonCopiesMembers();
    void singleAndMultiChoice();
    void fromJsonRejects_data();
    void fromJsonRejects();
    void equalityByTextOnly();
    void textForms();
};

void TestSurveyModels::capitalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one letter") << "a" << "A";
    // Raising the first letter is only half of the work; the rest is lowered, so "DIZZY" becomes
    // "dizzy".
    QTest::newRow("shouting") << "do you feel DIZZY?" << "Do you feel dizzy?";
    QTest::newRow("already") << "Fine" << "Fine";
}

void TestSurveyModels::capitalize()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(StringExtension::capitalize(text), expected);
}

// Rows for the follow-up wording: the phrase "In the last 7 days, " is dropped first and what
// remains is capitalized as in capitalize().
void TestSurveyModels::followupText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("phrase dropped") << "In the last 7 days, how often did you cough?" << "How often did you cough?";
    QTest::newRow("inner capitals lowered") << "In the last 7 days, did you have a Fever?" << "Did you have a fever?";
    QTest::newRow("no phrase") << "do you feel DIZZY?" << "Do you feel dizzy?";
    // Dropping both phrases leaves "a b", which is then capitalized to "A b".
    QTest::newRow("every occurrence") << "In the last 7 days, a In the last 7 days, b" << "A b";
    // Nothing remains after the phrase is dropped. The entry is still accepted, because the
    // question was text when it was read.
    QTest::newRow("only the phrase") << "In the last 7 days, " << "";
    // The blank after the comma belongs to the phrase, so without it nothing matches and the text
    // stays whole.
    QTest::newRow("phrase without blank kept") << "In the last 7 days,x" << "In the last 7 days,x";
}

void TestSurveyModels::followupText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QJsonObject entry = json(kCoughEntry);
    entry.insert(QStringLiteral("question"), text);
    // The second argument asks for the follow-up wording; regularTextKept() covers the call
    // without it.
    const std::optional<Question> built = Question::fromJson(entry, true);
    QVERIFY(built);
    QCOMPARE(built->question, expected);
}

// Without the follow-up flag neither step runs: the phrase stays and "Cough" keeps its capital,
// which the follow-up wording would lower.
void TestSurveyModels::regularTextKept()
{
    const std::optional<Question> built = Question::fromJson(json(kCoughEntry));
    QVERIFY(built);
    QCOMPARE(built->question, QStringLiteral("In the last 7 days, how often did you Cough?"));
}

void TestSurveyModels::symptomDisplay_data()
{
    QTest::addColumn<QString>("symptom");
    QTest::addColumn<QString>("expected");
    QTest::newRow("camel case") << "ShortnessOfBreath" << "Shortness Of Breath";
    QTest::newRow("one word") << "Pain" << "Pain";
    // A blank goes before each ASCII capital that is not the first character, so a run of capitals
    // is split letter by letter.
    QTest::newRow("capitals one by one") << "HIV" << "H I V";
    QTest::newRow("lower start") << "lowBack" << "low Back";
    // The capital Ö lies outside A to Z and gets no blank before it.
    QTest::newRow("non-ascii capital not split") << "ÄrgerÖl" << "ÄrgerÖl";
}

void TestSurveyModels::symptomDisplay()
{
    QFETCH(QString, symptom);
    QFETCH(QString, expected);
    QJsonObject entry = json(kCoughEntry);
    // Replaces the whole "meta" object, so "area" goes too; a symptom alone is enough.
    entry.insert(QStringLiteral("meta"), QJsonObject{{QStringLiteral("symptom"), symptom}});
    const std::optional<Question> built = Question::fromJson(entry);
    QVERIFY(built);
    QCOMPARE(built->getSymptom(), symptom);
    QCOMPARE(built->getSymptomDisplay(), expected);
}

void TestSurveyModels::symptomMissing_data()
{
    QTest::addColumn<QJsonValue>("meta");
    // Undefined cannot be stored in a JSON object, so it serves as the mark for leaving the member
    // out.
    QTest::newRow("no meta") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("null meta") << QJsonValue(QJsonValue::Null);
    QTest::newRow("meta without symptom") << QJsonValue(QJsonObject{{QStringLiteral("area"), QStringLiteral("x")}});
    QTest::newRow("null symptom") << QJsonValue(QJsonObject{{QStringLiteral("symptom"), QJsonValue::Null}});
}

// A missing symptom is no reason to refuse the entry; both getters then give an empty string.
// QCOMPARE treats a null and an empty QString as equal, so callers should not read a difference
// from this test.
void TestSurveyModels::symptomMissing()
{
    QFETCH(QJsonValue, meta);
    QJsonObject entry = json(kCoughEntry);
    entry.remove(QStringLiteral("meta"));
    if (!meta.isUndefined())
        entry.insert(QStringLiteral("meta"), meta);
    const std::optional<Question> built = Question::fromJson(entry);
    QVERIFY(built);
    QCOMPARE(built->getSymptom(), QString());
    QCOMPARE(built->getSymptomDisplay(), QString());
}

void TestSurveyModels::parseColor_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("argb");
    // 4281583104 is 0xFF33C600 written in decimal, so the first three rows are one color in three
    // spellings.
    QTest::newRow("decimal") << "4281583104" << true << quint32(0xFF33C600);
    QTest::newRow("hex") << "0xFF33C600" << true << quint32(0xFF33C600);
    QTest::newRow("hex lower case") << "0xff33c600" << true << quint32(0xFF33C600);
    // The number is parsed wider than the result and then cut to its low 32 bits: 0x1FF33C600
    // loses the leading 1.
    QTest::newRow("wider than 32 bits") << "0x1FF33C600" << true << quint32(0xFF33C600);
    // The low 32 bits of -1 are all ones.
    QTest::newRow("negative") << "-1" << true << quint32(0xFFFFFFFF);
    QTest::newRow("blanks around") << " 255 " << true << quint32(255);
    QTest::newRow("css form") << "#FF33C600" << false << quint32(0);
    QTest::newRow("name") << "green" << false << quint32(0);
    QTest::newRow("empty") << "" << false << quint32(0);
    QTest::newRow("bare prefix") << "0x" << false << quint32(0);
    QTest::newRow("bad hex digit") << "0xFF33C6G0" << false << quint32(0);
    QTest::newRow("fraction") << "12.5" << false << quint32(0);
    // The cut to 32 bits applies only to a number that could be parsed; one that does not fit 64
    // bits is refused instead of wrapped.
    QTest::newRow("beyond 64 bits") << "0x1FFFFFFFFFFFFFFFF" << false << quint32(0);
}

void TestSurveyModels::parseColor()
{
    QFETCH(QString, literal);
    QFETCH(bool, valid);
    QFETCH(quint32, argb);
    const std::optional<quint32> parsed = Choices::parseColor(literal);
    QCOMPARE(parsed.has_value(), valid);
    // In the invalid rows argb is only a filler, and an empty optional must not be dereferenced.
    if (valid)
        QCOMPARE(*parsed, argb);
}

// The color is kept as text and interpreted only by colorArgb(), so an unreadable color costs the
// option its color but not its place in the question. An absent color gives the same empty result.
void TestSurveyModels::badColorStillBuilds()
{
    const std::optional<Choices> choice =
        Choices::fromJson(json(R"({"label": "Odd", "color": "teal"})"));
    QVERIFY(choice);
    QCOMPARE(choice->color, QStringLiteral("teal"));
    QVERIFY(!choice->colorArgb());

    const std::optional<Choices> plain = Choices::fromJson(json(R"({"label": "Plain"})"));
    QVERIFY(plain);
    QVERIFY(!plain->colorArgb());
}

void TestSurveyModels::fromJsonCopiesMembers()
{
    const std::optional<Question> built = Question::fromJson(json(kCoughEntry));
    QVERIFY(built);
    QCOMPARE(built->type, QStringLiteral("single"));
    // A null "next" is read as no next question, not as an error.
    QVERIFY(!built->next);
    QCOMPARE(built->selectedCount, 0);
    QCOMPARE(built->choices.size(), 2);
    const Choices &first = built->choices.at(0);
    QCOMPARE(first.icon, QStringLiteral("x"));
    QCOMPARE(first.colorArgb(), quint32(0xFF33C600));
    QCOMPARE(first.next, QStringLiteral("Cough-2"));
    QVERIFY(!first.selected);
    QVERIFY(!first.isExclusive());
    // An empty "reset" array still marks the option exclusive.
    QVERIFY(built->choices.at(1).isExclusive());
    QVERIFY(!built->choices.at(1).next);
}

// The limits decide, not the "type" member: the type stays "single" throughout, yet the question
// turns multi choice once both bounds are there. A null "limits" counts as none.
void TestSurveyModels::singleAndMultiChoice()
{
    QJsonObject entry = json(kCoughEntry);
    QVERIFY(!Question::fromJson(entry)->isMultiChoice());
    entry.insert(QStringLiteral("limits"), QJsonValue::Null);
    QVERIFY(!Question::fromJson(entry)->isMultiChoice());
    entry.insert(QStringLiteral("limits"), QJsonArray{1, 3});
    const std::optional<Question> multi = Question::fromJson(entry);
    QVERIFY(multi->isMultiChoice());
    QCOMPARE(multi->lowerLimit(), 1.0);
    QCOMPARE(multi->upperLimit(), 3.0);
    // The bounds are kept as floating-point numbers, so 2.5 is not rounded.
    entry.insert(QStringLiteral("limits"), QJsonArray{0.5, 2.5});
    QCOMPARE(Question::fromJson(entry)->upperLimit(), 2.5);
}

// Each row spoils one member of the valid entry. Faults inside a single option refuse the whole
// question, not just that option.
void TestSurveyModels::fromJsonRejects_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value"); // Undefined: remove the member
    const QJsonValue removed(QJsonValue::Undefined);
    QTest::newRow("no question") << "question" << removed;
    QTest::newRow("question not text") << "question" << QJsonValue(5);
    QTest::newRow("no type") << "type" << removed;
    QTest::newRow("no options") << "options" << removed;
    QTest::newRow("options not array") << "options" << QJsonValue(QStringLiteral("a"));
    QTest::newRow("option not object") << "options" << QJsonValue(QJsonArray{QStringLiteral("a")});
    QTest::newRow("option without label") << "options" << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("icon"), QStringLiteral("x")}}});
    QTest::newRow("option label not text") << "options" << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("label"), 3}}});
    // An option may lack "next" or have null there, but any other value must be text.
    QTest::newRow("option next not text") << "options" << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("a")}, {QStringLiteral("next"), 3}}});
    QTest::newRow("limits one bound") << "limits" << QJsonValue(QJsonArray{1});
    // Digits inside strings are not converted to numbers.
    QTest::newRow("limits not numbers") << "limits" << QJsonValue(QJsonArray{QStringLiteral("1"), QStringLiteral("3")});
    QTest::newRow("meta not object") << "meta" << QJsonValue(QStringLiteral("Cough"));
}

void TestSurveyModels::fromJsonRejects()
{
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QJsonObject entry = json(kCoughEntry);
    if (value.isUndefined())
        entry.remove(member);
    else
        entry.insert(member, value);
    QString error;
    QVERIFY(!Question::fromJson(entry, false, &error));
    QVERIFY(!error.isEmpty());
    // The error pointer may be left out, so a refusal must also work with nowhere to write its
    // message.
    QVERIFY(!Question::fromJson(QJsonValue(QStringLiteral("not an object"))));
}

// Two questions with different types and options are equal as long as their text agrees. Code that
// compares questions cannot use == to notice a change in the options.
void TestSurveyModels::equalityByTextOnly()
{
    QJsonObject entry = json(kCoughEntry);
    const Question a = *Question::fromJson(entry);
    entry.insert(QStringLiteral("options"), QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("Other")}}});
    entry.insert(QStringLiteral("type"), QStringLiteral("multi"));
    const Question b = *Question::fromJson(entry);
    QVERIFY(a == b);
    entry.insert(QStringLiteral("question"), QStringLiteral("Something else?"));
    QVERIFY(!(a == *Question::fromJson(entry)));
}

// The expected strings are exact, including the missing blank after some commas. An absent member
// prints as null while an empty "reset" prints as [], which keeps the two cases apart, and a whole
// bound prints as 1, not 1.0.
void TestSurveyModels::textForms()
{
    QJsonObject entry = json(kCoughEntry);
    entry.insert(QStringLiteral("limits"), QJsonArray{1, 2.5});
    entry.insert(QStringLiteral("next"), QStringLiteral("Later"));
    const Question built = *Question::fromJson(entry);
    QCOMPARE(built.choices.at(0).toString(),
             QStringLiteral("icon: x,color: 0xFF33C600,label: Rarely, next: Cough-2, reset: null"));
    QCOMPARE(built.choices.at(1).toString(),
             QStringLiteral("icon: null,color: null,label: None, next: null, reset: []"));
    QCOMPARE(built.toString(),
             QStringLiteral("question: In the last 7 days, how often did you Cough?,type: single,next: Later, choices: [")
                 + built.choices.at(0).toString() + QStringLiteral(", ") + built.choices.at(1).toString()
                 + QStringLiteral("], limits: [1, 2.5]"));
}

// No application object is created, which is enough here because no test waits for a signal or a
// timer.
QTEST_APPLESS_MAIN(TestSurveyModels)
#include "tst_survey_models.moc"
