/*
 * Runs HomeScreenState::startSurvey against a fixture catalogue and checks what it leaves behind.
 * Each test starts the fixture, points the shared survey controller at the fixture's asset
 * directory, sets a due flag and attaches its spies before making the call, since a spy misses
 * earlier signals. The outcome is then read from the navigator's push signal, the due flags, the
 * stored preferences or the controller's current question.
 */
#include "features/home/HomeScreenState.h"
#include "schedule/PreferenceKeys.h"
#include "ScreensFixture.h"
#include "ui/navigation/WidgetNavigator.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ScreensTest;

// The home screen's Survey and FollowUp actions: schedule, start the run,
// then open the first question, or stay home with a message.
class StartSurveyTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void regularRunOpensTheQuestionScreen();
    void brokenCatalogueStaysHome();
    void followUpWithoutCrucialSymptomsStaysHome();
    void followUpAsksTheStoredSymptoms();
};

namespace {
const QUrl questionScreen(QStringLiteral("qrc:/qt/qml/Orvek/Survey/QuestionScreen.qml"));

QJsonObject catalogue()
{
    QJsonObject cough = question(QStringLiteral("In the last 7 days, how often have you coughed?"), textOptions(3));
    // The follow-up test stores this same symptom string, which is how its run arrives at this
    // question.
    cough.insert(QStringLiteral("meta"), QJsonObject { { QStringLiteral("symptom"), QStringLiteral("Cough") } });
    return { { QStringLiteral("Opening"), question(QStringLiteral("How are you?"), textOptions(3)) },
             { QStringLiteral("Cough-1"), cough } };
}
} // namespace

void StartSurveyTest::regularRunOpensTheQuestionScreen()
{
    Fixture fixture;
    QVERIFY(fixture.start(catalogue()));
    surveyController().setAssetReader(SurveyAssets::fromDirectory(fixture.assetDir()));
    HomeScreenState home;
    home.flags()->setSurveyDue(true);
    // The navigator is shared by the whole process, so a spy made here counts only the pushes of
    // this test.
    QSignalSpy pushes(&WidgetNavigator::instance(), &WidgetNavigator::screenPushRequested);
    QSignalSpy unavailable(&home, &HomeScreenState::surveyUnavailable);

    home.startSurvey(false);
    QCOMPARE(pushes.count(), 1);
    // A failed QCOMPARE returns from the test, so first() is not reached on an empty spy.
    QCOMPARE(pushes.first().first().toUrl(), questionScreen);
    QCOMPARE(unavailable.count(), 0);
    QVERIFY(!home.flags()->isSurveyDue());
    // Ten minutes is 600000 ms. The match is exact, so the clock must read the same here as when
    // startSurvey used it. A missing value becomes 0 and fails the comparison.
    QCOMPARE(PreferencesStore::instance().readAll().intValue(PreferenceKeys::surveyAt, 0).value_or(0),
             Clock::instance().nowMs() + 10 * 60 * 1000);
    // The first question exists before the screen is drawn.
    QCOMPARE(surveyController().currentQuestion()->question, QStringLiteral("How are you?"));
    QVERIFY(!surveyController().isFollowup());
}

void StartSurveyTest::brokenCatalogueStaysHome()
{
    Fixture fixture;
    // The only entry is keyed NoOpening, so the catalogue has no Opening question and start() must
    // return false.
    QVERIFY(!fixture.start({ { QStringLiteral("NoOpening"), question(QStringLiteral("Q"), textOptions(2)) } }));
    surveyController().setAssetReader(SurveyAssets::fromDirectory(fixture.assetDir()));
    HomeScreenState home;
    home.flags()->setSurveyDue(true);
    QSignalSpy pushes(&WidgetNavigator::instance(), &WidgetNavigator::screenPushRequested);
    QSignalSpy unavailable(&home, &HomeScreenState::surveyUnavailable);

    home.startSurvey(false);
    QCOMPARE(pushes.count(), 0);
    QCOMPARE(unavailable.count(), 1);
    QVERIFY(!unavailable.first().first().toString().isEmpty());
    // The due survey was still moved on, so the button does not come back
    // lit at once.
    QVERIFY(!home.flags()->isSurveyDue());
}

void StartSurveyTest::followUpWithoutCrucialSymptomsStaysHome()
{
    Fixture fixture;
    QVERIFY(fixture.start(catalogue()));
    surveyController().setAssetReader(SurveyAssets::fromDirectory(fixture.assetDir()));
    HomeScreenState home;
    home.flags()->setFollowupDue(true);
    QSignalSpy pushes(&WidgetNavigator::instance(), &WidgetNavigator::screenPushRequested);
    QSignalSpy unavailable(&home, &HomeScreenState::surveyUnavailable);

    // The catalogue is good here, but no crucial symptoms were written, so the follow-up has
    // nothing to ask.
    home.startSurvey(true);
    QCOMPARE(pushes.count(), 0);
    QCOMPARE(unavailable.count(), 1);
    QVERIFY(!home.flags()->isFollowupDue());
    // The next follow-up is stored under its own key, 300000 ms ahead, even though this run was
    // refused.
    QCOMPARE(PreferencesStore::instance().readAll().intValue(PreferenceKeys::crucialSymptomsAt, 0).value_or(0),
             Clock::instance().nowMs() + 5 * 60 * 1000);
}

void StartSurveyTest::followUpAsksTheStoredSymptoms()
{
    Fixture fixture;
    QVERIFY(fixture.start(catalogue()));
    surveyController().setAssetReader(SurveyAssets::fromDirectory(fixture.assetDir()));
    // Must be written before startSurvey(true), which needs the stored symptoms to choose its
    // questions.
    PreferencesStore::instance().writeValue(PreferenceKeys::crucialSymptoms, QJsonArray { QStringLiteral("Cough") });
    HomeScreenState home;
    home.flags()->setFollowupDue(true);
    home.flags()->setSurveyDue(true);
    QSignalSpy pushes(&WidgetNavigator::instance(), &WidgetNavigator::screenPushRequested);

    home.startSurvey(true);
    QCOMPARE(pushes.count(), 1);
    QVERIFY(!home.flags()->isFollowupDue());
    // Only the follow-up flag is cleared.
    QVERIFY(home.flags()->isSurveyDue());
    QVERIFY(surveyController().isFollowup());
    // The follow-up skips Opening and rewords the catalogue text: "In the last 7 days, " is
    // dropped and "how" becomes "How".
    QCOMPARE(surveyController().currentQuestion()->question, QStringLiteral("How often have you coughed?"));
}

QTEST_GUILESS_MAIN(StartSurveyTest)
#include "tst_start_survey.moc"
