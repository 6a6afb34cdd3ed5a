import QtQuick
import QtTest
import Orvek.Controls
import OrvekTest

// The screen check of the settings window: the hub, the pairing pages in
// each view (one device named to pass for another), the Power page and its notice, the About page, its passcode
// screen and QR dialog, at 800x480, 1280x800 and 1920x1080.
ScreenCheckCase {
    name: "SettingsScreens"

    function init() {
        TestSupport.resetPreferences()
        TestSupport.cm(["reset"])
        problems = []
    }

    // The view of a pairing page that is fully shown.
    function shownView(page) {
        const views = ["loadingView", "listView", "pairedView"].map(n => findChild(page, n))
        const shown = views.filter(v => v && v.visible)
        return shown.length === 1 && shown[0].opacity === 1 ? shown[0].objectName : ""
    }

    // A right-to-left override that would draw "OrvekHome", a line feed,
    // escape and bell; an id that would draw "exe.png".
    readonly property string hostileName: "\u202EemoHkevrO\n\u001b\u0007"
    readonly property string hostileId: "\u202Egnp.exe\u202C"
    readonly property string hostileNameShown: "\u2068emoHkevrO\ufffd\ufffd\ufffd\u2069"
    readonly property string hostileIdShown: "\u2068gnp.exe\u2069"

    function deviceRow(page, index) {
        return findChild(findChild(page, "deviceList"), "deviceRow" + index)
    }

    function test_hub_data() {
        return sizes()
    }

    function test_hub(data) {
        showShell(data)
        const content = openSettings()
        look("settings")
        // On a small screen the last entries are further down.
        const menu = findChild(content, "settingsMenu")
        if (menu.contentHeight > menu.height) {
            menu.positionViewAtEnd()
            tryVerify(() => !menu.moving, 30000)
            look("settings-scrolled")
        }
        verdict()
    }

    function test_pairing_data() {
        const rows = []
        for (const size of sizes()) {
            rows.push(Object.assign({}, size, { tag: "biosensor " + size.tag, device: "biosensor", position: 0,
                                                list: "AvailableBiosensors", pair: "PairBiosensor", unpair: "UnpairBiosensor" }))
            rows.push(Object.assign({}, size, { tag: "scale " + size.tag, device: "scale", position: 1,
                                                list: "AvailableScales", pair: "PairScale", unpair: "UnpairScale" }))
        }
        return rows
    }

    // Loading, a list with long names and ids and one from outside meant to
    // mislead, a pairing row, the paired device and its disconnecting.
    function test_pairing(data) {
        showShell(data)
        size = data.width + "x" + data.height
        const screen = data.device
        const page = openPage(data.position, "devicesWidget")
        look(screen + "-loading")

        compare(TestSupport.cm(["reply", data.pair, "error", "--times", "1"]), "")
        compare(TestSupport.cm(["emit", data.list, hostileName + "=" + hostileId,
                                "Orvek Wrist Biosensor Band=C4:7F:51:0A:11:02:9B:3E:77:D0:4A:18",
                                "Orvek Scale S2=C4:7F:51:0A:11:03", "Band=AB:01"]), "")
        tryVerify(() => shownView(page) === "listView", 30000)
        // Shown in order, every control visible, on one line each.
        const hostileTitle = findChild(deviceRow(page, 0), "title")
        compare(hostileTitle.text, hostileNameShown)
        compare(hostileTitle.lineCount, 1)
        compare(findChild(deviceRow(page, 0), "subtitle").text, hostileIdShown)
        look(screen + "-list")

        // A refused pairing says so along the bottom, naming the device as
        // the list shows it.
        mouseClick(deviceRow(page, 0))
        tryVerify(() => {
            const bar = findChild(page, "devicesMessage").item
            return bar && bar.visible && !page.devicesState.pairing
        }, 20000)
        compare(page.devicesState.message, "Could not pair " + hostileNameShown)
        look(screen + "-pairing-failed")
        findChild(page, "devicesMessage").item.hide()

        compare(TestSupport.cm(["reply", data.pair, "never"]), "")
        tryVerify(() => deviceRow(page, 1).enabled, 30000)
        mouseClick(deviceRow(page, 1))
        tryVerify(() => findChild(deviceRow(page, 1), "valueSpinner") !== null, 30000)
        // While one pairs, the others are off and faded.
        look(screen + "-pairing", [0, 2, 3].map(i => deviceRow(page, i)))
        closeSettings()

        compare(TestSupport.cm(["reply", data.pair, "true"]), "")
        compare(TestSupport.cm(["reply", data.unpair, "never"]), "")
        const again = openPage(data.position, "devicesWidget")
        compare(TestSupport.cm(["emit", data.list, "Orvek Scale S2=C4:7F:51:0A:11:03"]), "")
        tryVerify(() => shownView(again) === "listView", 30000)
        mouseClick(deviceRow(again, 0))
        tryVerify(() => shownView(again) === "pairedView", 20000)
        look(screen + "-paired")

        mouseClick(findChild(again, "disconnectButton"))
        tryVerify(() => findChild(again, "disconnectButton").loading, 30000)
        look(screen + "-disconnecting")
        verdict()
    }

    function test_power_data() {
        return sizes()
    }

    function test_power(data) {
        showShell(data)
        const page = openPage(3, "powerWidget")
        look("power")
        mouseClick(findChild(page, "powerItem0"))
        tryVerify(() => findChild(page, "powerNotice").shown, 30000)
        look("power-notice")
        verdict()
    }

    function test_about_data() {
        return sizes()
    }

    function test_about(data) {
        compare(TestSupport.cm(["set-version", "2.3.1"]), "")
        showShell(data)
        const page = openPage(4, "aboutWidget")
        const menu = findChild(page, "aboutMenu")
        const cloudRow = findChild(menu, "aboutRow2")
        tryVerify(() => page.aboutState.cloudReady, 20000)
        tryVerify(() => findChild(findChild(menu, "aboutRow3"), "valueText") !== null, 20000)
        look("about")

        menu.positionViewAtIndex(2, ListView.Contain)
        tryVerify(() => !menu.moving, 30000)
        mouseClick(cloudRow)
        tryVerify(() => page.lockScreen && page.lockScreen.opened, 30000)
        const lock = page.lockScreen
        for (const digit of "24")
            mouseClick(findChild(lock.contentItem, "key" + digit))
        look("passcode")

        for (const digit of "6810")
            mouseClick(findChild(lock.contentItem, "key" + digit))
        tryVerify(() => Dialogs.openDialogs.length === 1 && Dialogs.openDialogs[0].opened, 30000)
        look("qr-code")
        verdict()
    }
}
