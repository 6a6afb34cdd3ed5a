import QtQuick
import QtTest
import Orvek
import OrvekTest

// The status bar in the real shell window, on the NetworkManager mock and
// the connectivity manager stand-in.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: shellComponent
        OrvekShell { }
    }

    TestCase {
        name: "StatusBar"
        when: windowShown

        function init() {
            TestSupport.resetPreferences()
        }

        function openHome() {
            const shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            const navigator = findChild(shell.contentItem, "navigator")
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen")
            return navigator.currentItem
        }

        function test_indicators() {
            const home = openHome()
            const bar = findChild(home, "statusBar")
            const wifi = findChild(bar, "wifiIndicator")
            const watch = findChild(bar, "watchIndicator")
            const scale = findChild(bar, "scaleIndicator")
            // Left of the settings button, in this order, a fifteenth of the screen high.
            const settings = findChild(home, "settingsButton")
            const x = item => item.mapToItem(home, 0, 0).x
            tryVerify(() => x(wifi) < x(watch) && x(watch) < x(scale) && x(scale) < x(settings),
                      5000, [x(wifi), x(watch), x(scale), x(settings)].join(" "))
            compare(wifi.height, 800 / 15)
            compare(wifi.radius, wifi.width / 2)
            compare(findChild(scale, "indicatorIcon").text, Icons.scale)
            compare(findChild(scale, "indicatorIcon").color, "#ffffff")

            // Nothing heard from the devices yet: amber.
            compare(watch.color, "#f5b100")
            compare(scale.color, "#f5b100")
            // The mock starts fully connected.
            tryCompare(wifi, "color", "#33c600", 5000)
            compare(findChild(wifi, "indicatorIcon").text, Icons.wifi)

            verify(TestSupport.setNetworkManagerState(50)) // connectedLocal
            tryCompare(wifi, "color", "#f5b100", 5000)
            compare(findChild(wifi, "indicatorIcon").text, Icons.wifiNoInternet)
            verify(TestSupport.setNetworkManagerState(20)) // disconnected
            tryCompare(wifi, "color", "#474747", 5000)

            TestSupport.cm(["emit", "BiosensorHealth", "0"])
            tryCompare(watch, "color", "#33c600")
            TestSupport.cm(["emit", "BiosensorHealth", "8"])
            tryCompare(watch, "color", "#e40000")
            TestSupport.cm(["emit", "ScaleHealth", "4"])
            tryCompare(scale, "color", "#e40000")
            TestSupport.cm(["emit", "ScaleHealth", "--signature", "s", "oops"])
            tryCompare(scale, "color", "#f5b100")
            TestSupport.cm(["emit", "ScaleHealth", "5"])
            tryCompare(scale, "color", "#33c600")
        }
    }
}
