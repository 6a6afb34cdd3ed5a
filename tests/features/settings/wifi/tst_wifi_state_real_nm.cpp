// The Wi-Fi page's state on Debian's NetworkManager without a Wi-Fi device
// (sim/with-real-networkmanager.sh): the "no wireless device" view, whose
// page shows "Wireless unavailable!", and it stays so. Each row runs on a
// fresh daemon of its own.
#include "features/settings/wifi/WifiWidgetState.h"
#include "services/networkmanager/NetworkManagerClient.h"
#include "support/RealNetworkManager.h"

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
};

QTEST_GUILESS_MAIN(WifiStateRealNmTest)
#include "tst_wifi_state_real_nm.moc"
