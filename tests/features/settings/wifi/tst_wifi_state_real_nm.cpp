// The Wi-Fi page on Debian's NetworkManager without a Wi-Fi device
// (sim/with-real-networkmanager.sh): its state reports the "no wireless
// device" view and the page shows "Wireless unavailable!", and it stays so.
// Each test function (and row) runs on a fresh daemon of its own.
#include "app/ShellSetup.h"
#include "features/settings/wifi/WifiWidgetState.h"
#include "services/networkmanager/NetworkManagerClient.h"
#include "support/RealNetworkManager.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using State = WifiWidgetState;

class WifiStateRealNmTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("ORVEK_REAL_NM_CONTROL"),
                 "run through sim/with-real-networkmanager.sh, never on the machine's NetworkManager");
        QSignalSpy ready(&nmClient(), &NetworkManagerClient::ready);
        nmClient().connectAsync();
        QVERIFY(nmClient().isReady() || ready.wait(60000));
    }

    void noWirelessDevice_data()
    {
        QTest::addColumn<bool>("wiredUplink");
        // The daemon's only device is the loopback one.
        QTest::newRow("loopbackOnly") << false;
        // A hub on a cable: connected, and still no wireless device.
        QTest::newRow("wiredUplink") << true;
    }
    void noWirelessDevice()
    {
        QFETCH(bool, wiredUplink);
        if (wiredUplink)
            QVERIFY(RealNm::addUplink());
        QVERIFY(nmClient().globalState() != 0); // the client follows the daemon

        auto state = std::make_unique<State>();
        state->open();
        QCOMPARE(state->view(), State::Unavailable);
        QVERIFY(state->wirelessDevice().isEmpty());
        // The device list is looked at once: it stays so past two refresher periods.
        QVERIFY(!QTest::qWaitFor([&] { return state->view() != State::Unavailable || !state->wirelessDevice().isEmpty(); },
                                 2 * State::refresherMs + 500));
    }

    // The page as the settings screen makes it: the text the user reads.
    void pageShowsWirelessUnavailable()
    {
        QQmlEngine engine;
        ShellSetup::configureEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import Orvek.Settings.Wifi\nWifiWidget { width: 800; height: 480 }", QUrl());
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));

        QQuickItem *text = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((text = page->findChild<QQuickItem *>(QStringLiteral("unavailableText"))), 30000);
        QCOMPARE(text->property("text").toString(), QStringLiteral("Wireless unavailable!"));
        auto *unavailableView = page->findChild<QQuickItem *>(QStringLiteral("unavailableView"));
        QVERIFY(unavailableView);
        QTRY_COMPARE(unavailableView->opacity(), 1.0);
        QVERIFY(text->isVisible());

        const auto otherViewShown = [&] {
            for (const char *name : {"listsView", "pairedView"}) {
                const auto *view = page->findChild<QQuickItem *>(QString::fromLatin1(name));
                if (view && view->isVisible())
                    return true;
            }
            return false;
        };
        QVERIFY(!otherViewShown());
        QVERIFY(!QTest::qWaitFor([&] { return otherViewShown() || !text->isVisible(); }, 2 * State::refresherMs + 500));
    }
};

QTEST_MAIN(WifiStateRealNmTest)
#include "tst_wifi_state_real_nm.moc"
