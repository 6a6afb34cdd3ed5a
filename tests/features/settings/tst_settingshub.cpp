/*
 * Drives SettingsWidgetState in both its uses, as the hub with its menu and as the frame round one
 * page, and follows taps from the hub into the switcher. A frame gets its heading and page first
 * and componentComplete() after, which is when the displayed values appear. A switcher registers
 * its route with the WidgetNavigator singleton on completion and gives it up when destroyed, so
 * select() and back() on any hub or page reach the switcher alive at that moment. The navigator
 * outlives the test functions, so counts of its start signal are compared with a value read
 * beforehand.
 */
#include "features/settings/PropertySignals.h"
#include "features/settings/SettingsWidgetState.h"
#include "features/settings/SwitcherWidgetState.h"
#include "services/connectivity/DeviceType.h"
#include "ui/navigation/WidgetNavigator.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

class TestSettingsHub : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuHasSixEntriesInOrder()
    {
        SettingsWidgetState hub;
        QStringList labels;
        for (const auto &entry : hub.settingsMenu())
            labels << entry.a().b();
        QCOMPARE(labels, QStringList({ "Biosensor", "Scale", "Wifi", "Power", "About", "Activate Protocol" }));
        // Each page entry frames its page under the entry's label.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(hub.settingsMenu().at(i).b().heading, labels.at(i));
        QCOMPARE(hub.menu().size(), 6);
    }

    // "Biosensor" and "Scale" open the pairing page for their device.
    void deviceEntriesOpenThePairingPage()
    {
        SettingsWidgetState hub;
        const QUrl page(QStringLiteral("qrc:/qt/qml/Orvek/Settings/Devices/DevicesWidget.qml"));
        const SettingsPageRef biosensor = hub.settingsMenu().at(0).b();
        const SettingsPageRef scale = hub.settingsMenu().at(1).b();
        // Both entries share one QML page, so the deviceType property is what tells the two pages
        // apart.
        QCOMPARE(biosensor.source, page);
        QCOMPARE(scale.source, page);
        QCOMPARE(biosensor.properties, (QVariantMap { { "deviceType", int(DeviceType::Biosensor) } }));
        QCOMPARE(scale.properties, (QVariantMap { { "deviceType", int(DeviceType::Scale) } }));
    }

    // Every page the hub names is a QML file the shell carries.
    void everyPageIsInTheShell()
    {
        SettingsWidgetState hub;
        // Stops at index 4: the sixth entry raises a signal and opens no page, so it has no file
        // to look for.
        for (int i = 0; i < 5; ++i) {
            const QUrl source = hub.settingsMenu().at(i).b().source;
            // QFile wants the ":/" form of a resource name. The path of "qrc:/qt/qml/X.qml" is
            // "/qt/qml/X.qml", and the colon in front makes it ":/qt/qml/X.qml".
            QVERIFY2(QFile::exists(QLatin1Char(':') + source.path()), qPrintable(source.toString()));
        }
    }

    void hubHasNoSmallLabelAndPageHasOne()
    {
        SettingsWidgetState hub;
        hub.setProperty("heading", QStringLiteral("Settings"));
        hub.componentComplete();
        QCOMPARE(hub.displayedHeading(), QStringLiteral("Settings"));
        QVERIFY(!hub.showSettingsLabel());

        SettingsWidgetState page;
        page.setProperty("heading", QStringLiteral("Wifi"));
        // The page value comes from the Wifi entry itself, so the frame gets what the menu would
        // hand over. Having a page is what turns the small label on; the hub above was given none.
        page.setProperty("page", hub.settingsMenu().at(2).b().toVariant().value(QStringLiteral("page")));
        page.componentComplete();
        QCOMPARE(page.displayedHeading(), QStringLiteral("Wifi"));
        QVERIFY(page.showSettingsLabel());
    }

    // As QML makes a frame: heading and page set, then completed. Each
    // property signals its own change once, and only when it changed.
    void frameSignalsWhatChanged_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("withPage");
        QTest::addColumn<QStringList>("whenSet");
        QTest::addColumn<QStringList>("whenComplete");
        QTest::newRow("hub") << "Settings" << false << QStringList { "heading" } << QStringList { "displayedHeading" };
        QTest::newRow("page") << "Wifi" << true << QStringList { "heading", "page" }
                              << QStringList { "displayedHeading", "showSettingsLabel" };
        // An empty heading equals the one a new frame starts with, so neither setting nor
        // completing it is a change.
        QTest::newRow("nothing given") << "" << false << QStringList {} << QStringList {};
    }
    void frameSignalsWhatChanged()
    {
        QFETCH(QString, heading);
        QFETCH(bool, withPage);
        QFETCH(QStringList, whenSet);
        QFETCH(QStringList, whenComplete);
        SettingsWidgetState frame;
        PropertySignals heard(&frame);
        frame.setProperty("heading", heading);
        if (withPage)
            frame.setProperty("page", frame.settingsMenu().at(2).b().toVariant().value(QStringLiteral("page")));
        QCOMPARE(heard.take(), whenSet);
        // Set again to the same: nothing.
        frame.setProperty("heading", heading);
        // Holds only because take() above emptied the record; otherwise the first round of names
        // would still be in it.
        QCOMPARE(heard.take(), QStringList {});
        frame.componentComplete();
        QCOMPARE(heard.take(), whenComplete);
        QCOMPARE(frame.displayedHeading(), heading);
        QCOMPARE(frame.showSettingsLabel(), withPage);
    }

    void activateProtocolRaisesTheSignalEachTapAndStaysOnTheHub()
    {
        SwitcherWidgetState switcher;
        switcher.componentComplete();
        // Made after componentComplete(), so the spy counts page changes caused by the taps alone.
        QSignalSpy pageChanges(&switcher, &SwitcherWidgetState::currentWidgetChanged);

        SettingsWidgetState hub;
        AppSignal *startTest = WidgetNavigator::instance().signalStartTest();
        const int before = startTest->value();
        int heard = 0;
        connect(startTest, &AppSignal::valueChanged, this, [&] { ++heard; });
        // The last entry is index 5, "Activate Protocol". Three taps must give three raises,
        // before + 3, so repeated taps are not merged into one.
        for (int i = 0; i < 3; ++i)
            hub.select(hub.settingsMenu().size() - 1);
        QCOMPARE(startTest->value(), before + 3);
        QCOMPARE(heard, 3);
        QCOMPARE(pageChanges.count(), 0);
    }

    void pageEntryReplacesTheHubInTheSwitcher()
    {
        // On the heap so that it can be destroyed in the middle of the test and the route checked
        // afterwards.
        auto *switcher = new SwitcherWidgetState;
        switcher->componentComplete();
        QVERIFY(WidgetNavigator::instance().hasShowRoute());
        QVERIFY(switcher->currentWidget().isNull()); // starts at the hub

        SettingsWidgetState hub;
        const int before = WidgetNavigator::instance().signalStartTest()->value();
        hub.select(2);
        const QVariantMap shown = switcher->currentWidget().toMap();
        QCOMPARE(shown.value(QStringLiteral("heading")).toString(), QStringLiteral("Wifi"));
        QCOMPARE(WidgetNavigator::instance().signalStartTest()->value(), before);

        // Closing the window disposes the switcher, which unregisters.
        delete switcher;
        QVERIFY(!WidgetNavigator::instance().hasShowRoute());
    }

    // A page's back arrow shows the hub in the switcher; the hub has none.
    void backArrowShowsTheHub()
    {
        SwitcherWidgetState switcher;
        switcher.componentComplete();
        SettingsWidgetState hub;
        hub.componentComplete();
        hub.select(3);
        QCOMPARE(switcher.currentWidget().toMap().value(QStringLiteral("heading")).toString(), QStringLiteral("Power"));

        // Made after the Power page was shown, so that change is not counted and the hub's back()
        // must leave the count at 0.
        QSignalSpy pageChanges(&switcher, &SwitcherWidgetState::currentWidgetChanged);
        hub.back();
        QCOMPARE(pageChanges.count(), 0);

        SettingsWidgetState page;
        page.setProperty("heading", QStringLiteral("Power"));
        page.setProperty("page", switcher.currentWidget().toMap().value(QStringLiteral("page")));
        page.componentComplete();
        page.back();
        QCOMPARE(pageChanges.count(), 1);
        QVERIFY(switcher.currentWidget().isNull());
    }

    void outOfRangeTapsDoNothing()
    {
        SettingsWidgetState hub;
        const int before = WidgetNavigator::instance().signalStartTest()->value();
        // Valid entries are 0 to 5, so -1 and 6 are the nearest indexes outside at either end.
        hub.select(-1);
        hub.select(6);
        QCOMPARE(WidgetNavigator::instance().signalStartTest()->value(), before);
    }
};

// No application object is created; the signals here are delivered directly within the calling
// thread, so no event loop is needed.
QTEST_APPLESS_MAIN(TestSettingsHub)
#include "tst_settingshub.moc"
