import QtQuick
import QtTest
import Orvek.Controls
import Orvek.Settings.Wifi
import Orvek.App
import OrvekTest

// The Wi-Fi page in the real shell window, with mouse clicks, against the
// simulated NetworkManager (wlan0, OrvekHome saved, Orvek-Guest open,
// Café-Gäste secured).
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: shellComponent
        OrvekShell { }
    }

    TestCase {
        name: "WifiPage"
        when: windowShown

        property var shell: null

        function init() {
            TestSupport.resetPreferences()
        }

        function cleanup() {
            const open = Dialogs.openDialogs
            for (let i = 0; i < open.length; ++i)
                open[i].close()
            tryVerify(() => Dialogs.openDialogs.length === 0, 5000)
            // A test that refused a call and failed before allowing it again
            // must not refuse the next test's calls.
            TestSupport.nmSim(["allow", "all"])
        }

        // The harness creates libnm's client along with the engine; a page
        // opened before it is ready finds no device, so the first test opens
        // again until it is.
        function openWifi() {
            for (let attempt = 0; attempt < 50; ++attempt) {
                const page = openWifiOnce()
                if (page.wifiState.view !== WifiWidgetState.Unavailable)
                    return page
                shell.destroy()
                shell = null
                wait(200)
            }
            fail("no wireless device")
        }

        function openWifiOnce() {
            shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            const navigator = findChild(shell.contentItem, "navigator")
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen", 10000)
            const home = navigator.currentItem
            mouseClick(findChild(home, "settingsButton"))
            const loader = findChild(home, "settingsLoader")
            tryVerify(() => loader.item && loader.item.opened, 5000)
            const content = loader.item.contentItem
            tryVerify(() => findChild(content, "menuItem2") !== null)
            mouseClick(findChild(content, "menuItem2"))
            const stack = findChild(content, "switcherStack")
            tryVerify(() => !stack.busy && findChild(stack.currentItem, "wifiWidget") !== null, 5000)
            compare(findChild(stack.currentItem, "settingsHeading").text, "Wifi")
            const page = findChild(stack.currentItem, "wifiWidget")
            verify(page.visible)
            return page
        }

        // The view that is fully shown, once the cross-fade has settled.
        function shownView(page) {
            const views = ["unavailableView", "listsView", "pairedView"].map(n => findChild(page, n))
            const shown = views.filter(v => v && v.visible)
            return shown.length === 1 && shown[0].opacity === 1 ? shown[0].objectName : ""
        }

        function availableRow(page, label) {
            const list = findChild(page, "availableList")
            if (!list)
                return null
            for (let i = 0; i < list.count; ++i) {
                const row = findChild(list, "availableRow" + i)
                if (row && findChild(row, "title").text === label)
                    return row
            }
            return null
        }

        // Waits for the complete first lists (both OrvekHome base stations).
        function waitForNetworks(page) {
            tryVerify(() => page.wifiState.available.rowCount() === 4, 20000)
            tryVerify(() => availableRow(page, "Orvek-Guest") !== null, 5000)
        }

        // Taps the available row `label` once it can take the tap. A later
        // page gets all four networks with its first scan answer, while the
        // list is still fading in from invisible, and a tap then lands on
        // nothing; so the row is found again right before the click, fully
        // shown, still and enabled.
        function tapAvailableRow(page, label) {
            const list = findChild(page, "availableList")
            tryVerify(() => {
                const row = availableRow(page, label)
                return row !== null && row.enabled && row.visible && !list.moving
                    && findChild(page, "availableView").opacity === 1
            }, 5000)
            const row = availableRow(page, label)
            mouseClick(row)
            return row
        }

        function statusRow(page, index) {
            const row = findChild(page, "statusRow" + index)
            return findChild(row, "title").text + "=" + findChild(row, "valueText").text
        }

        function disconnect(page) {
            const button = findChild(page, "disconnectButton")
            verify(button.enabled)
            mouseClick(button)
            verify(button.loading)
            verify(!button.enabled)
            tryVerify(() => shownView(page) === "listsView", 10000)
        }

        // The key of the sheet's on-screen keyboard that types `character`.
        function keyFor(sheet, character) {
            const panel = findChild(sheet.contentItem, "inputPanel")
            if (!panel)
                return null
            const pending = [panel]
            while (pending.length > 0) {
                const item = pending.pop()
                if (item.key !== undefined && item.keyType !== undefined && item.text === character
                        && item.visible && item.width > 0)
                    return item
                for (let i = 0; i < item.children.length; ++i)
                    pending.push(item.children[i])
            }
            return null
        }

        // The passphrase the simulation holds for `ssid`, read without
        // printing it.
        function simPassphrase(ssid) {
            for (const line of TestSupport.nmSim(["passphrases"]).split("\n")) {
                if (line.startsWith(ssid + "="))
                    return line.slice(ssid.length + 1)
            }
            fail("no passphrase for " + ssid)
        }

        function test_1_openNetworkConnectsAndDisconnects() {
            const page = openWifi()
            // It may still be fading in (200 ms), longer on a slow run.
            tryVerify(() => shownView(page) === "listsView", 5000)
            // The large loading indicator until the first scan answer.
            verify(findChild(page, "loadingSpinner") !== null)
            waitForNetworks(page)

            const guest = availableRow(page, "Orvek-Guest")
            const home = availableRow(page, "OrvekHome")
            compare(findChild(guest, "title").textFormat, Text.PlainText)
            compare(findChild(guest, "title").font.weight, 400)
            // Full-strength Wi-Fi; with a padlock on a secured network.
            compare(findChild(guest, "valueSymbol").text, "\ue1d8")
            compare(findChild(home, "valueSymbol").text, "\ue1d9")
            verify(guest.enabled && home.enabled)
            compare(tapAvailableRow(page, "Orvek-Guest"), guest)
            verify(findChild(guest, "valueSpinner") !== null)
            verify(!guest.enabled && !home.enabled)

            tryVerify(() => shownView(page) === "pairedView", 15000)
            compare(findChild(page, "pairedSsid").text, "Orvek-Guest")
            compare(statusRow(page, 0), "Signals=64")
            compare(statusRow(page, 1), "Security=None")
            compare(statusRow(page, 2), "Ip=192.168.20.37")
            verify(findChild(page, "forgetNetworkButton") !== null)
            compare(findChild(page, "forgetNetworkButton").toolTipText, "Forget Network")
            disconnect(page)
        }

        function test_2_securedNetworkAsksForThePassphrase() {
            const page = openWifi()
            waitForNetworks(page)
            tapAvailableRow(page, "Café-Gäste")
            // The first sheet loads the on-screen keyboard: slow under the
            // sanitizers.
            tryVerify(() => Dialogs.openDialogs.length === 1, 20000)
            let sheet = Dialogs.openDialogs[0]
            tryVerify(() => sheet.opened, 20000)

            // Closed without Connect: the list can be tapped again.
            mouseClick(findChild(sheet.contentItem, "closeButton"))
            tryVerify(() => Dialogs.openDialogs.length === 0, 5000)
            tapAvailableRow(page, "Café-Gäste")
            tryVerify(() => Dialogs.openDialogs.length === 1, 5000)
            sheet = Dialogs.openDialogs[0]
            tryVerify(() => sheet.opened, 5000)
            const field = findChild(sheet.contentItem, "passwordField")
            const connect = findChild(sheet.contentItem, "connectButton")
            const hint = findChild(sheet.contentItem, "passphraseHint")
            const passphrase = simPassphrase("Café-Gäste")
            // Typed on the on-screen keyboard where it has the key, else
            // straight into the field (capitals, digits). Seven
            // characters are not a passphrase yet, eight are. Never compared
            // with a message: a failure would print it.
            tryVerify(() => keyFor(sheet, "a") !== null, 10000)
            for (let i = 0; i < passphrase.length; ++i) {
                const key = keyFor(sheet, passphrase[i])
                if (key)
                    mouseClick(key)
                else
                    field.insert(field.length, passphrase[i])
                tryVerify(() => field.text === passphrase.slice(0, i + 1), 5000, "characters typed: " + (i + 1))
                if (i === 6) {
                    verify(!connect.enabled)
                    compare(hint.opacity, 1)
                    compare(hint.text, "8 to 63 characters, or 64 hexadecimal digits")
                } else if (i === 7) {
                    verify(connect.enabled)
                    compare(hint.opacity, 0)
                }
            }
            verify(connect.enabled)
            mouseClick(findChild(sheet.contentItem, "connectButton"))
            tryVerify(() => Dialogs.openDialogs.length === 0, 5000)

            tryVerify(() => shownView(page) === "pairedView", 15000)
            compare(findChild(page, "pairedSsid").text, "Café-Gäste")
            compare(statusRow(page, 1), "Security=wpa-psk")
            disconnect(page)
        }

        function test_3_forgetFromTheSavedList() {
            const page = openWifi()
            mouseClick(findChild(page, "segmentSaved"))
            tryVerify(() => findChild(page, "savedRow0") !== null, 10000)
            tryVerify(() => findChild(page, "savedView").opacity === 1, 5000)
            const row = findChild(page, "savedRow0")
            compare(findChild(row, "title").text, "OrvekHome")
            tryVerify(() => findChild(page, "savedView").opacity === 1, 5000)
            mouseClick(row)
            tryVerify(() => Dialogs.openDialogs.length === 1, 5000)
            const dialog = Dialogs.openDialogs[0]
            compare(dialog.title, "Remove OrvekHome")
            compare(dialog.content, "Are you sure you want to forget OrvekHome")
            const forget = findChild(dialog.footer, "forgetButton")
            verify(forget)
            compare(forget.fontSize, 19)
            compare(forget.fontWeight, 400)
            verify(!page.wifiState.savedNetworks.includes("OrvekHome") || !row.enabled)
            mouseClick(forget)
            tryVerify(() => Dialogs.openDialogs.length === 0, 5000)
            verify(!page.wifiState.savedNetworks.includes("OrvekHome"))
            verify(!page.wifiState.forgetting)
        }

        // A refused activation: its error along the page's bottom edge, as
        // plain text broken to the bar's width, for four seconds.
        function test_4_refusedActivationShowsTheMessage() {
            TestSupport.nmSim(["refuse", "ActivateConnection", "--message", "<b>no</b> way"])
            const page = openWifi()
            waitForNetworks(page)
            let shownAt = 0
            page.wifiState.messageChanged.connect(() => {
                if (page.wifiState.message !== "" && shownAt === 0)
                    shownAt = Date.now()
            })
            tapAvailableRow(page, "Orvek-Guest")
            tryVerify(() => findChild(page, "messageBar") !== null && findChild(page, "messageBar").visible, 10000)
            const bar = findChild(page, "messageBar")
            let hiddenAt = 0
            bar.visibleChanged.connect(() => {
                if (!bar.visible)
                    hiddenAt = Date.now()
            })
            const text = findChild(bar, "messageText")
            // The state's words, exactly; the D-Bus error stays in the log.
            compare(text.text, page.wifiState.message)
            compare(text.text, "Could not connect to Orvek-Guest")
            verify(text.lineCount <= 2)
            compare(text.textFormat, Text.PlainText)
            compare(text.color, "#ffffff")
            compare(text.font.pixelSize, 20)
            compare(bar.color, "#323232")
            compare(bar.radius, 6)
            const origin = bar.mapToItem(page, 0, 0)
            compare(origin.x, 0)
            compare(origin.y + bar.height, page.height)
            compare(bar.width, page.width)
            verify(text.contentWidth <= bar.width - 48, "text " + text.contentWidth + " in " + bar.width)
            verify(bar.height >= text.contentHeight + 32)

            tryVerify(() => !bar.visible, 10000)
            verify(hiddenAt - shownAt >= 4000 * 95 / 100, "shown for " + (hiddenAt - shownAt) + " ms")
            TestSupport.nmSim(["allow", "all"])
        }

        // Whether `item` lies whole within the page.
        function insidePage(page, item) {
            const box = item.mapToItem(page, 0, 0)
            return box.x >= 0 && box.y >= 0 && box.x + item.width <= page.width + 0.5
                && box.y + item.height <= page.height + 0.5
        }

        // A 32-character SSID pushes nothing out of the page: its row elides
        // the title before the icon, the panel's card stays within the page
        // with the SSID elided in the middle, and the bin and Disconnect are
        // whole and take real taps.
        function test_5_longSsidStaysInsideThePage() {
            const ssid = "Orvek-Upstairs-Guest-Network-5GH"
            compare(ssid.length, 32)
            TestSupport.nmSim(["add-ap", ssid, "95"])
            const page = openWifi()
            tryVerify(() => availableRow(page, ssid) !== null, 20000)
            const row = availableRow(page, ssid)
            const title = findChild(row, "title")
            const symbol = findChild(row, "valueSymbol")
            verify(title.mapToItem(row, title.width, 0).x <= symbol.mapToItem(row, 0, 0).x,
                   "title ends at " + title.mapToItem(row, title.width, 0).x)
            verify(insidePage(page, row))

            tapAvailableRow(page, ssid)
            tryVerify(() => shownView(page) === "pairedView", 15000)
            const card = findChild(page, "pairedCard")
            const name = findChild(page, "pairedSsid")
            compare(name.text, ssid)
            compare(name.elide, Text.ElideMiddle)
            verify(name.mapToItem(card, name.width, 0).x <= card.width)
            verify(insidePage(page, card), "card " + card.width + " in " + page.width)
            const bin = findChild(page, "forgetNetworkButton")
            verify(bin.width >= 48 && bin.height >= 48, "bin " + bin.width + "x" + bin.height)
            verify(insidePage(page, bin))
            const disconnectButton = findChild(page, "disconnectButton")
            verify(disconnectButton.height >= 48)
            verify(insidePage(page, disconnectButton))

            mouseClick(bin)
            tryVerify(() => Dialogs.openDialogs.length === 1, 5000)
            compare(Dialogs.openDialogs[0].title, "Remove " + ssid)
            Dialogs.openDialogs[0].close()
            tryVerify(() => Dialogs.openDialogs.length === 0 && !page.wifiState.forgetting, 5000)
            disconnect(page)
            TestSupport.nmSim(["remove-ap", ssid])
        }
    }
}
