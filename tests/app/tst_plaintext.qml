import QtQuick
import QtTest
import Orvek.Controls
import Orvek.Settings.Wifi
import Orvek.App
import OrvekTest

// Outside text (an SSID, a device name, an error message) that looks like
// markup is drawn as it is, in the shared dialogs, a list row and the Wi-Fi
// list of the simulated NetworkManager.
Item {
    id: window
    width: 1280
    height: 800

    Component {
        id: shellComponent
        OrvekShell { }
    }
    Component { id: listItemComponent; ListItemData { } }
    Component { id: plainComponent; Text { textFormat: Text.PlainText } }

    TestCase {
        name: "PlainText"
        when: windowShown

        function init() {
            TestSupport.resetPreferences()
        }

        function cleanup() {
            const open = Dialogs.openDialogs
            for (let i = 0; i < open.length; ++i)
                open[i].close()
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
        }

        // Tags, an entity, and an unknown tag after text: styled text drops
        // or replaces each of them, so the drawn width changes.
        function outsideTexts() {
            return [
                { tag: "bold tags", text: "<b>x</b>" },
                { tag: "entity", text: "a &lt; b" },
                { tag: "unknown tag", text: "50% <off>" },
            ]
        }

        // `item` shows `text` literally: unchanged, in plain format, and as
        // wide as the same characters drawn plain in its font.
        function verifyLiteral(item, text, what) {
            verify(item, what + " exists")
            compare(item.text, text, what + " text")
            compare(item.textFormat, Text.PlainText, what + " format")
            const reference = createTemporaryObject(plainComponent, window, { text: text, font: item.font })
            verify(reference.contentWidth > 0)
            tryVerify(() => Math.abs(item.contentWidth - reference.contentWidth) < 0.5, 2000,
                      what + " drawn " + item.contentWidth + " wide, plain " + reference.contentWidth)
        }

        function test_alertDialog_data() { return outsideTexts() }
        function test_alertDialog(data) {
            const dialog = Dialogs.showAlertDialog(window, data.text, data.text,
                                                   [{ label: data.text, objectName: "actionButton",
                                                      onPressed: function (d) { d.close() } }])
            tryVerify(() => dialog.opened)
            verifyLiteral(dialog.header, data.text, "title")
            verifyLiteral(dialog.contentItem, data.text, "content")
            verifyLiteral(findChild(dialog.footer, "actionButton").contentItem, data.text, "action")
        }

        function test_betterAlertDialog_data() { return outsideTexts() }
        function test_betterAlertDialog(data) {
            const dialog = Dialogs.showBetterAlertDialog(window, data.text, data.text,
                                                         function (d) { d.close() })
            tryVerify(() => dialog.opened)
            verifyLiteral(findChild(dialog.contentItem, "dialogTitle"), data.text, "title")
            verifyLiteral(findChild(dialog.contentItem, "dialogText"), data.text, "text")
        }

        function test_listItemData_data() { return outsideTexts() }
        function test_listItemData(data) {
            const row = createTemporaryObject(listItemComponent, window,
                                              { title: data.text, subtitle: data.text, value: { text: data.text } })
            verifyLiteral(findChild(row, "title"), data.text, "title")
            verifyLiteral(findChild(row, "subtitle"), data.text, "subtitle")
            verifyLiteral(findChild(row, "valueText"), data.text, "value")
        }

        // The harness creates libnm's client along with the engine; a page
        // opened before it is ready finds no device, so open again until it is.
        function openWifi() {
            for (let attempt = 0; attempt < 50; ++attempt) {
                const shell = createTemporaryObject(shellComponent, window)
                verify(shell)
                const navigator = findChild(shell.contentItem, "navigator")
                tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen", 30000)
                const home = navigator.currentItem
                mouseClick(findChild(home, "settingsButton"))
                const loader = findChild(home, "settingsLoader")
                tryVerify(() => loader.item && loader.item.opened, 30000)
                const content = loader.item.contentItem
                tryVerify(() => findChild(content, "menuItem2") !== null)
                mouseClick(findChild(content, "menuItem2"))
                const stack = findChild(content, "switcherStack")
                tryVerify(() => !stack.busy && findChild(stack.currentItem, "wifiWidget") !== null, 30000)
                const page = findChild(stack.currentItem, "wifiWidget")
                if (page.wifiState.view !== WifiWidgetState.Unavailable)
                    return page
                shell.destroy()
                wait(200)
            }
            fail("no wireless device")
        }

        function availableTitle(page, ssid) {
            const list = findChild(page, "availableList")
            for (let i = 0; list && i < list.count; ++i) {
                const row = findChild(list, "availableRow" + i)
                if (row && row.label === ssid)
                    return findChild(row, "title")
            }
            return null
        }

        function test_wifiSsid_data() { return outsideTexts() }
        function test_wifiSsid(data) {
            verify(TestSupport.nmSim(["add-ap", data.text, "70"]).startsWith("/org/freedesktop/NetworkManager/AccessPoint/"))
            const page = openWifi()
            let title = null
            tryVerify(() => (title = availableTitle(page, data.text)) !== null, 20000)
            // Shown as an isolate (OutsideText); the markup stays literal.
            verifyLiteral(title, "\u2068" + data.text + "\u2069", "SSID")
        }
    }
}
