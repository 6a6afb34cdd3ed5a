import QtQuick
import QtTest
import Orvek.Settings.Wifi
import OrvekTest

// The screen check of the Wi-Fi page on a NetworkManager without Wi-Fi
// hardware: "Wireless unavailable!", at 800x480, 1280x800 and 1920x1080.
ScreenCheckCase {
    name: "NoWifiScreens"

    function test_unavailable_data() {
        return sizes()
    }

    function test_unavailable(data) {
        showShell(data)
        const page = openPage(2, "wifiWidget")
        tryCompare(page.wifiState, "view", WifiWidgetState.Unavailable, 20000)
        tryVerify(() => findChild(page, "unavailableText") !== null, 30000)
        look("wifi-unavailable")
        verdict()
    }
}
