import QtQuick
import QtTest
import Orvek.Controls
import Orvek.Settings.Wifi
import OrvekTest

// The screen check of the Wi-Fi page: both lists (one with a long SSID, and
// the strongest network named to pass for another), the password sheet (also
// for that network), the connected panel, the forget dialog and the error
// message, at 800x480, 1280x800 and 1920x1080.
ScreenCheckCase {
    name: "WifiScreens"

    readonly property string longSsid: "Orvek-Clinic-Ward-7-Guests-5GHz"
    // A right-to-left override that would draw "OrvekHome", then a line
    // feed, escape, bell and NUL: what the page must show in order, on one
    // line, with every control visible.
    readonly property string hostileSsid: "\u202EemoHkevrO\n\u001b\u0007\u0000"
    readonly property string hostileShown: "\u2068emoHkevrO\ufffd\ufffd\ufffd\ufffd\u2069"

    function initTestCase() {
        TestSupport.nmSim(["add-ap", longSsid, "95"])
        // Stronger than any other, so it heads the list.
        TestSupport.nmSim(["add-ap", "--ssid-hex", "e280ae656d6f486b6576724f0a1b0700", "--secured", "hostile-pass", "99"])
    }

    function cleanup() {
        const open = []
        for (let i = 0; i < Dialogs.openDialogs.length; ++i)
            if (Dialogs.openDialogs[i])
                open.push(Dialogs.openDialogs[i])
        for (const dialog of open)
            dialog.close()
        tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
        TestSupport.nmSim(["allow", "all"])
        home = null
        shell = null
    }

    function shownView(page) {
        const views = ["unavailableView", "listsView", "pairedView"].map(n => findChild(page, n))
        const shown = views.filter(v => v && v.visible)
        return shown.length === 1 && shown[0].opacity === 1 ? shown[0].objectName : ""
    }

    // The row of the network `label`, by its SSID as NetworkManager has it.
    function availableRow(page, label) {
        const list = findChild(page, "availableList")
        if (!list)
            return null
        for (let i = 0; i < list.count; ++i) {
            const row = findChild(list, "availableRow" + i)
            if (row && row.label === label)
                return row
        }
        return null
    }

    // A name from outside shown as it must be: in order, every control a
    // visible replacement, on one line.
    function verifyShownName(text, what) {
        verify(text !== null, what)
        compare(text.text, hostileShown, what)
        compare(text.lineCount, 1, what + " on one line")
    }

    // The page once libnm's client has its device: the harness makes the
    // client with the engine, so the first page may come too early.
    function openWifi(data) {
        for (let attempt = 0; attempt < 50; ++attempt) {
            showShell(data)
            const page = openPage(2, "wifiWidget")
            if (page.wifiState.view !== WifiWidgetState.Unavailable)
                return page
            shell.destroy()
            shell = null
            wait(200)
        }
        fail("no wireless device")
    }

    // Whether `row` lies whole inside the list's visible part.
    function wholeInList(list, row) {
        const top = row.mapToItem(list, 0, 0).y
        return top >= 0 && top + row.height <= list.height + 0.5
    }

    function tapAvailableRow(page, label) {
        // On a small screen the row may be further down the list; it is
        // brought into view again while waiting, should a scan move it.
        tryVerify(() => {
            const list = findChild(page, "availableList")
            const row = availableRow(page, label)
            if (list === null || row === null)
                return false
            if (!wholeInList(list, row))
                list.positionViewAtIndex(row.index, ListView.Contain)
            return row.enabled && row.visible && !list.moving && wholeInList(list, row)
                && findChild(page, "availableView").opacity === 1
        }, 20000)
        mouseClick(availableRow(page, label))
    }

    function test_wifi_data() {
        return sizes()
    }

    function test_wifi(data) {
        const page = openWifi(data)
        tryVerify(() => availableRow(page, longSsid) !== null && availableRow(page, "Orvek-Guest") !== null
                  && availableRow(page, hostileSsid) !== null, 20000)
        verifyShownName(findChild(availableRow(page, hostileSsid), "title"), "hostile row's title")
        look("wifi-available")

        mouseClick(findChild(page, "segmentSaved"))
        tryVerify(() => findChild(page, "savedRow0") !== null, 20000)
        look("wifi-saved")
        mouseClick(findChild(page, "segmentAvailable"))

        tapAvailableRow(page, "Café-Gäste")
        tryVerify(() => Dialogs.openDialogs.length === 1, 20000)
        const sheet = Dialogs.openDialogs[0]
        tryVerify(() => sheet.opened, 20000)
        tryVerify(() => findChild(sheet.contentItem, "inputPanel") !== null, 20000)
        // Connect is off until a passphrase is typed.
        look("wifi-password-sheet", [findChild(sheet.contentItem, "connectButton")])
        mouseClick(findChild(sheet.contentItem, "closeButton"))
        tryVerify(() => Dialogs.openDialogs.length === 0, 30000)

        tapAvailableRow(page, hostileSsid)
        tryVerify(() => Dialogs.openDialogs.length === 1, 20000)
        const hostileSheet = Dialogs.openDialogs[0]
        tryVerify(() => hostileSheet.opened, 20000)
        tryVerify(() => findChild(hostileSheet.contentItem, "inputPanel") !== null, 20000)
        verifyShownName(findChild(hostileSheet.contentItem, "ssidText"), "password sheet's network")
        look("wifi-password-sheet-outside-name", [findChild(hostileSheet.contentItem, "connectButton")])
        mouseClick(findChild(hostileSheet.contentItem, "closeButton"))
        tryVerify(() => Dialogs.openDialogs.length === 0, 30000)

        tapAvailableRow(page, "Orvek-Guest")
        tryVerify(() => shownView(page) === "pairedView", 30000)
        look("wifi-connected")

        mouseClick(findChild(page, "forgetNetworkButton"))
        tryVerify(() => Dialogs.openDialogs.length === 1 && Dialogs.openDialogs[0].opened, 30000)
        look("wifi-forget-dialog")
        Dialogs.openDialogs[0].close()
        tryVerify(() => Dialogs.openDialogs.length === 0, 30000)

        mouseClick(findChild(page, "disconnectButton"))
        tryVerify(() => shownView(page) === "listsView", 30000)
        TestSupport.nmSim(["refuse", "ActivateConnection"])
        tapAvailableRow(page, longSsid)
        tryVerify(() => findChild(page, "messageBar") !== null && findChild(page, "messageBar").visible, 20000)
        look("wifi-message")
        verdict()
    }
}
