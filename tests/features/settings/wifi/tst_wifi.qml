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
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            // A test that refused a call and failed before allowing it again
            // must not refuse the next test's calls.
            TestSupport.nmSim(["allow", "all"])
        }

        // The harness creates libnm's client along with the engine; a page
        // opened before it is ready finds no device, so the first test opens
        // again until it is.
        function openWifi(windowProperties) {
            for (let attempt = 0; attempt < 50; ++attempt) {
                const page = openWifiOnce(windowProperties)
                if (page.wifiState.view !== WifiWidgetState.Unavailable)
                    return page
                shell.destroy()
                shell = null
                wait(200)
            }
            fail("no wireless device")
        }

        function openWifiOnce(windowProperties) {
            shell = createTemporaryObject(shellComponent, root, windowProperties || {})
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
                if (row && row.label === label)
                    return row
            }
            return null
        }

        // Waits for the complete first lists (both OrvekHome base stations).
        function waitForNetworks(page) {
            tryVerify(() => page.wifiState.available.rowCount() === 4, 20000)
            tryVerify(() => availableRow(page, "Orvek-Guest") !== null, 30000)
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
            tryVerify(() => shownView(page) === "listsView", 30000)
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
            tryVerify(() => shownView(page) === "listsView", 30000)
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

            tryVerify(() => shownView(page) === "pairedView", 30000)
            compare(findChild(page, "pairedSsid").text, "\u2068Orvek-Guest\u2069")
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
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            tapAvailableRow(page, "Café-Gäste")
            tryVerify(() => Dialogs.openDialogs.length === 1, 30000)
            sheet = Dialogs.openDialogs[0]
            tryVerify(() => sheet.opened, 30000)
            const field = findChild(sheet.contentItem, "passwordField")
            const connect = findChild(sheet.contentItem, "connectButton")
            const hint = findChild(sheet.contentItem, "passphraseHint")
            const passphrase = simPassphrase("Café-Gäste")
            // Typed on the on-screen keyboard where it has the key, else
            // straight into the field (capitals, digits). Seven
            // characters are not a passphrase yet, eight are. Never compared
            // with a message: a failure would print it.
            tryVerify(() => keyFor(sheet, "a") !== null, 30000)
            for (let i = 0; i < passphrase.length; ++i) {
                const key = keyFor(sheet, passphrase[i])
                if (key)
                    mouseClick(key)
                else
                    field.insert(field.length, passphrase[i])
                tryVerify(() => field.text === passphrase.slice(0, i + 1), 30000, "characters typed: " + (i + 1))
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
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)

            tryVerify(() => shownView(page) === "pairedView", 30000)
            compare(findChild(page, "pairedSsid").text, "\u2068Café-Gäste\u2069")
            compare(statusRow(page, 1), "Security=wpa-psk")
            disconnect(page)
        }

        function test_3_forgetFromTheSavedList() {
            const page = openWifi()
            mouseClick(findChild(page, "segmentSaved"))
            tryVerify(() => findChild(page, "savedRow0") !== null, 30000)
            tryVerify(() => findChild(page, "savedView").opacity === 1, 30000)
            const row = findChild(page, "savedRow0")
            compare(findChild(row, "title").text, "\u2068OrvekHome\u2069")
            tryVerify(() => findChild(page, "savedView").opacity === 1, 30000)
            mouseClick(row)
            tryVerify(() => Dialogs.openDialogs.length === 1, 30000)
            const dialog = Dialogs.openDialogs[0]
            compare(dialog.title, "Remove \u2068OrvekHome\u2069")
            compare(dialog.content, "Are you sure you want to forget \u2068OrvekHome\u2069")
            const forget = findChild(dialog.footer, "forgetButton")
            verify(forget)
            compare(forget.fontSize, 19)
            compare(forget.fontWeight, 400)
            verify(!page.wifiState.savedNetworks.includes("OrvekHome") || !row.enabled)
            mouseClick(forget)
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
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
            tryVerify(() => findChild(page, "messageBar") !== null && findChild(page, "messageBar").visible, 30000)
            const bar = findChild(page, "messageBar")
            let hiddenAt = 0
            bar.visibleChanged.connect(() => {
                if (!bar.visible)
                    hiddenAt = Date.now()
            })
            const text = findChild(bar, "messageText")
            // The state's words, exactly; the D-Bus error stays in the log.
            compare(text.text, page.wifiState.message)
            compare(text.text, "Could not connect to \u2068Orvek-Guest\u2069")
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

            tryVerify(() => !bar.visible, 30000)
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
            tryVerify(() => shownView(page) === "pairedView", 30000)
            const card = findChild(page, "pairedCard")
            const name = findChild(page, "pairedSsid")
            compare(name.text, "\u2068" + ssid + "\u2069")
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
            tryVerify(() => Dialogs.openDialogs.length === 1, 30000)
            compare(Dialogs.openDialogs[0].title, "Remove \u2068" + ssid + "\u2069")
            Dialogs.openDialogs[0].close()
            tryVerify(() => Dialogs.openDialogs.length === 0 && !page.wifiState.forgetting, 30000)
            disconnect(page)
            TestSupport.nmSim(["remove-ap", ssid])
        }

        // --- a wrong passphrase, asked again through the secret agent ---

        // Once the shell's secret agent is registered with NetworkManager.
        function waitForAgent() {
            tryVerify(() => TestSupport.nmSim(["agents"]).indexOf("capabilities=") >= 0, 20000,
                      "no secret agent registered")
        }

        // The password sheet once it is open; not `previous`, which is closing.
        function openedSheet(previous) {
            tryVerify(() => Dialogs.openDialogs.length === 1 && Dialogs.openDialogs[0] !== previous
                      && Dialogs.openDialogs[0].opened, 20000)
            return Dialogs.openDialogs[0]
        }

        // Puts `text` into the sheet's field and taps Connect; the keys
        // themselves are tapped in the secured-network test.
        function connectWith(sheet, text) {
            const field = findChild(sheet.contentItem, "passwordField")
            field.text = text
            const connect = findChild(sheet.contentItem, "connectButton")
            verify(connect.enabled)
            mouseClick(connect)
        }

        // The saved profiles for `ssid`, as the simulation's Settings lists them.
        function profilesOf(ssid) {
            return TestSupport.nmSim(["profiles"]).split("\n")
                .filter(line => line.split(" ").slice(2).join(" ") === ssid)
        }

        // The last request NetworkManager made of an agent:
        // "... flags=0xN OUTCOME".
        function lastSecretRequest() {
            const lines = TestSupport.nmSim(["secret-requests"]).split("\n").filter(l => l !== "")
            return lines.length > 0 ? lines[lines.length - 1] : ""
        }

        // Taps the secured network `ssid`, hands it a passphrase the network
        // refuses, and returns the sheet NetworkManager asks again with.
        function reachReEntry(page, ssid) {
            waitForAgent()
            tryVerify(() => availableRow(page, ssid) !== null, 20000)
            tapAvailableRow(page, ssid)
            const first = openedSheet(null)
            verify(!findChild(first.contentItem, "reEnterText").visible)
            connectWith(first, "not-the-passphrase")
            const again = openedSheet(first)
            compare(findChild(again.contentItem, "ssidText").text, "\u2068" + ssid + "\u2069")
            const line = findChild(again.contentItem, "reEnterText")
            verify(line.visible)
            compare(line.text, "Incorrect password! Please Re-enter")
            // NetworkManager waits for the agent's answer, asking for a new secret.
            verify(/ flags=0x7 pending$/.test(lastSecretRequest()), lastSecretRequest())
            verify(page.wifiState.connecting)
            verify(!availableRow(page, ssid).enabled)
            return again
        }

        // Every row of the available list usable again, none spinning.
        function verifyListsUsable(page) {
            tryVerify(() => !page.wifiState.connecting, 30000)
            const list = findChild(page, "availableList")
            tryVerify(() => {
                for (let i = 0; i < list.count; ++i) {
                    const row = findChild(list, "availableRow" + i)
                    if (row && (!row.enabled || findChild(row, "valueSpinner") !== null))
                        return false
                }
                return true
            }, 5000)
        }

        // The right passphrase in the re-entry sheet connects, and the
        // network keeps one profile: NetworkManager stored the new secret
        // in the one that failed.
        function test_6a_wrongPassphraseAskedAgain() {
            const ssid = "Attic-Secure"
            TestSupport.nmSim(["add-ap", ssid, "96", "--secured", "attic-secure-2024"])
            const page = openWifi()
            const sheet = reachReEntry(page, ssid)
            compare(profilesOf(ssid).length, 1)
            connectWith(sheet, simPassphrase(ssid))
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            tryVerify(() => shownView(page) === "pairedView", 30000)
            compare(findChild(page, "pairedSsid").text, "\u2068" + ssid + "\u2069")
            verify(/ flags=0x7 secrets$/.test(lastSecretRequest()), lastSecretRequest())
            compare(profilesOf(ssid).length, 1)
            disconnect(page)
            TestSupport.nmSim(["remove-ap", ssid])
        }

        // Closing the re-entry sheet declines NetworkManager's request: the
        // attempt ends at once and every row can be tapped again; the next
        // tap asks again rather than connecting with the refused passphrase.
        function test_6b_closedReEntryEnablesTheLists() {
            const ssid = "Cellar-Secure"
            TestSupport.nmSim(["add-ap", ssid, "97", "--secured", "cellar-secure-2024"])
            const page = openWifi()
            let sheet = reachReEntry(page, ssid)
            mouseClick(findChild(sheet.contentItem, "closeButton"))
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            verifyListsUsable(page)
            verify(lastSecretRequest().endsWith("org.freedesktop.NetworkManager.SecretAgent.UserCanceled"),
                   lastSecretRequest())
            compare(page.wifiState.message, "")
            compare(shownView(page), "listsView")

            tapAvailableRow(page, ssid)
            sheet = openedSheet(null)
            verify(findChild(sheet.contentItem, "reEnterText").visible)
            mouseClick(findChild(sheet.contentItem, "closeButton"))
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            verifyListsUsable(page)
            TestSupport.nmSim(["remove-ap", ssid])
        }

        // NetworkManager stops asking (the device is disconnected, and the
        // agent gets CancelGetSecrets): the sheet goes without an answer and
        // the lists are usable again.
        function test_6c_withdrawnRequestClosesTheSheet() {
            const ssid = "Garage-Secure"
            TestSupport.nmSim(["add-ap", ssid, "98", "--secured", "garage-secure-2024"])
            const page = openWifi()
            reachReEntry(page, ssid)
            TestSupport.nmSim(["disconnect"])
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            verifyListsUsable(page)
            verify(lastSecretRequest().endsWith(" cancelled"), lastSecretRequest())
            compare(shownView(page), "listsView")
            TestSupport.nmSim(["remove-ap", ssid])
        }

        // --- networks of other kinds ---

        // A row without a name asks for the name first; the profile is
        // written for that name and marked hidden.
        function test_7a_hiddenNetworkAsksForItsName() {
            TestSupport.nmSim(["add-ap", "--ssid-hex", "", "99"])
            const page = openWifi()
            tryVerify(() => availableRow(page, "hidden") !== null, 20000)
            TestSupport.nmSim(["clear-calls"])
            tapAvailableRow(page, "hidden")
            const sheet = openedSheet(null)
            const field = findChild(sheet.contentItem, "passwordField")
            compare(field.placeholderText, "Network name")
            compare(field.echoMode, TextInput.Normal)
            verify(!findChild(sheet.contentItem, "connectButton").enabled)
            connectWith(sheet, "Attic")
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            tryVerify(() => shownView(page) === "pairedView", 30000)
            compare(findChild(page, "pairedSsid").text, "\u2068Attic\u2069")
            const added = TestSupport.nmSim(["calls", "AddConnection"])
            verify(added.indexOf('"802-11-wireless": {"ssid": "Attic", "mode": "infrastructure", "hidden": true}') >= 0,
                   added)
            disconnect(page)
            TestSupport.nmSim(["remove-ap", "--ssid-hex", ""])
        }

        // An access point that offers only WPA3 gets a profile with "sae".
        // A WPA3-only network: its sheet takes a passphrase of seven
        // characters, which WPA2 would refuse, and the network joins.
        function test_7b_wpa3OnlyNetworkGetsSae() {
            const ssid = "Loft-WPA3"
            TestSupport.nmSim(["add-ap", ssid, "99", "--secured", "loft-07", "--sae"])
            const page = openWifi()
            tryVerify(() => availableRow(page, ssid) !== null, 20000)
            TestSupport.nmSim(["clear-calls"])
            tapAvailableRow(page, ssid)
            connectWith(openedSheet(null), simPassphrase(ssid))
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            tryVerify(() => shownView(page) === "pairedView", 30000)
            // Compared without a message: the call holds the passphrase.
            verify(TestSupport.nmSim(["calls", "AddConnection"]).indexOf('"key-mgmt": "sae"') >= 0)
            compare(statusRow(page, 1), "Security=sae")
            disconnect(page)
            TestSupport.nmSim(["remove-ap", ssid])
        }

        // One access point whose name is not UTF-8 among three good ones:
        // the three are listed and the page does not wait for ever. The
        // simulation's OrvekHome bands leave for the test and come back.
        function test_7c_unreadableAccessPointLeftOut() {
            const homePassphrase = simPassphrase("OrvekHome")
            TestSupport.nmSim(["remove-ap", "OrvekHome"])
            TestSupport.nmSim(["add-ap", "--ssid-hex", "fffe70", "90"])
            TestSupport.nmSim(["add-ap", "Porch", "50"])
            const page = openWifi()
            tryVerify(() => shownView(page) === "listsView", 30000)
            tryVerify(() => findChild(page, "availableView") !== null
                      && findChild(page, "availableView").opacity === 1, 20000)
            const list = findChild(page, "availableList")
            tryVerify(() => list.count === 3, 20000, "rows: " + list.count)
            const titles = []
            for (let i = 0; i < list.count; ++i) {
                tryVerify(() => findChild(list, "availableRow" + i) !== null, 30000)
                titles.push(findChild(list, "availableRow" + i).label)
            }
            compare(titles.sort(), ["Café-Gäste", "Orvek-Guest", "Porch"])
            // Scans go on: a later good access point still appears.
            TestSupport.nmSim(["add-ap", "Shed", "20"])
            tryVerify(() => availableRow(page, "Shed") !== null, 20000)
            compare(list.count, 4)

            for (const removed of [["Porch"], ["Shed"], ["--ssid-hex", "fffe70"]])
                TestSupport.nmSim(["remove-ap"].concat(removed))
            TestSupport.nmSim(["add-ap", "OrvekHome", "82", "--secured", homePassphrase, "--freq", "5180",
                               "--bssid", "7C:10:C9:20:00:01"])
            TestSupport.nmSim(["add-ap", "OrvekHome", "57", "--secured", homePassphrase, "--freq", "2412",
                               "--bssid", "7C:10:C9:20:00:04"])
        }

        // A scan that changes the networks leaves the list where it was
        // scrolled: a new network at the end appears without the list
        // jumping back to the top under the finger.
        function test_7d_listKeepsItsPlaceWhenNetworksChange() {
            const wards = ["Ward-1", "Ward-2", "Ward-3", "Ward-4", "Ward-5", "Ward-6"]
            for (let i = 0; i < wards.length; ++i)
                TestSupport.nmSim(["add-ap", wards[i], String(30 - i)])
            const page = openWifi()
            tryVerify(() => findChild(page, "availableView") !== null
                      && findChild(page, "availableView").opacity === 1, 30000)
            const list = findChild(page, "availableList")
            // Both OrvekHome bands, Orvek-Guest, Café-Gäste and the wards.
            tryVerify(() => list.count === 4 + wards.length, 20000, "rows: " + list.count)
            verify(list.contentHeight > list.height, "the list fits; nothing to scroll")
            const count = list.count
            list.positionViewAtEnd()
            const scrolled = list.contentY
            verify(scrolled > 0)

            TestSupport.nmSim(["add-ap", "Annex", "5"])
            tryVerify(() => list.count === count + 1, 20000, "rows: " + list.count)
            compare(list.contentY, scrolled)

            for (const ssid of wards.concat(["Annex"]))
                TestSupport.nmSim(["remove-ap", ssid])
        }

        // --- sizes ---

        // What can be tapped under `item`: every shown button and mouse
        // area, enabled or not (a disabled one is there to be tapped later).
        function tapTargets(item, found) {
            if (!item.visible || item.opacity === 0)
                return found
            if (item.pressed !== undefined && typeof item.clicked === "function")
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                tapTargets(item.children[i], found)
            return found
        }

        function verifyFingerSized(targets, where) {
            verify(targets.length > 0, "nothing to tap in " + where)
            for (const target of targets) {
                verify(target.width >= 48 && target.height >= 48,
                       where + ": " + (target.objectName || target) + " is " + target.width + "x" + target.height)
            }
        }

        // Whether `item` lies whole within the shell's window (a popup may
        // round its place by a pixel).
        function insideWindow(item) {
            const box = item.mapToItem(shell.contentItem, 0, 0)
            return box.x >= -1 && box.y >= -1 && box.x + item.width <= shell.width + 1
                && box.y + item.height <= shell.height + 1
        }

        function test_8_tapTargetsAndFit_data() {
            return [
                { tag: "1280x800", width: 1280, height: 800 },
                { tag: "800x480", width: 800, height: 480 },
            ]
        }

        // Everything the page offers to a finger is at least 48 px each way,
        // on the large window and on the smallest screen; there, too, every
        // part lies inside the window, a long SSID is elided in the connected
        // card and the detail rows keep their titles whole.
        function test_8_tapTargetsAndFit(data) {
            const ssid = "Orvek-Upstairs-Guest-Network-5GH"
            TestSupport.nmSim(["add-ap", ssid, "95"])
            const page = openWifi({ visibility: Window.Windowed, width: data.width, height: data.height })
            compare(shell.width, data.width)
            compare(shell.height, data.height)
            verify(insideWindow(page), "page " + page.width + "x" + page.height)
            tryVerify(() => availableRow(page, ssid) !== null, 20000)
            tryVerify(() => findChild(page, "availableView").opacity === 1, 30000)
            const available = tapTargets(findChild(page, "listsView"), [])
            verify(available.indexOf(findChild(page, "segmentAvailable")) >= 0)
            verify(available.indexOf(findChild(page, "segmentSaved")) >= 0)
            verify(available.indexOf(availableRow(page, ssid)) >= 0)
            verifyFingerSized(available, "available list")
            for (const part of ["listSelector", "availableRow0"])
                verify(insideWindow(findChild(page, part)), part)

            mouseClick(findChild(page, "segmentSaved"))
            tryVerify(() => findChild(page, "savedRow0") !== null, 30000)
            tryVerify(() => findChild(page, "savedView").opacity === 1, 30000)
            const saved = tapTargets(findChild(page, "savedView"), [])
            verify(saved.indexOf(findChild(page, "savedRow0")) >= 0)
            verifyFingerSized(saved, "saved list")
            verify(insideWindow(findChild(page, "savedRow0")))
            mouseClick(findChild(page, "segmentAvailable"))
            tryVerify(() => findChild(page, "availableView") !== null
                      && findChild(page, "availableView").opacity === 1, 5000)

            tapAvailableRow(page, ssid)
            tryVerify(() => shownView(page) === "pairedView", 30000)
            const paired = findChild(page, "pairedView")
            const pairedTargets = tapTargets(paired, [])
            verify(pairedTargets.indexOf(findChild(page, "forgetNetworkButton")) >= 0)
            verify(pairedTargets.indexOf(findChild(page, "disconnectButton")) >= 0)
            verifyFingerSized(pairedTargets, "connected panel")
            const card = findChild(page, "pairedCard")
            const name = findChild(page, "pairedSsid")
            compare(name.text, "\u2068" + ssid + "\u2069")
            verify(name.truncated, "the SSID is not elided")
            for (const part of [card, name, findChild(page, "forgetNetworkButton"), findChild(page, "disconnectButton"),
                                findChild(page, "statusList")])
                verify(insidePage(page, part) && insideWindow(part), part.objectName + " outside")
            // Every detail row's title whole, beside its value.
            const statusList = findChild(page, "statusList")
            for (let i = 0; i < 3; ++i) {
                statusList.positionViewAtIndex(i, ListView.Contain)
                tryVerify(() => findChild(page, "statusRow" + i) !== null, 30000, "detail row " + i)
                const row = findChild(page, "statusRow" + i)
                const title = findChild(row, "title")
                verify(title.width > 0 && title.width >= title.implicitWidth && !title.truncated,
                       "title " + title.text + " is " + title.width + " of " + title.implicitWidth)
                const value = findChild(row, "valueText")
                verify(title.mapToItem(row, title.width, 0).x <= value.mapToItem(row, 0, 0).x,
                       title.text + " runs into its value")
                verify(value.mapToItem(row, value.width, 0).x <= row.width, value.text + " outside its row")
            }
            compare(statusRow(page, 2), "Ip=192.168.20.37")

            mouseClick(findChild(page, "forgetNetworkButton"))
            tryVerify(() => Dialogs.openDialogs.length === 1, 30000)
            Dialogs.openDialogs[0].close()
            tryVerify(() => Dialogs.openDialogs.length === 0 && !page.wifiState.forgetting, 30000)
            disconnect(page)

            // The password sheet's buttons, too, inside the window.
            TestSupport.nmSim(["add-ap", "Study-Secure", "94", "--secured", "study-secure-2024"])
            tryVerify(() => availableRow(page, "Study-Secure") !== null, 20000)
            tapAvailableRow(page, "Study-Secure")
            const sheet = openedSheet(null)
            tryCompare(sheet, "position", 1, 30000)
            const sheetTargets = tapTargets(sheet.contentItem, []).filter(t => !insideKeyboard(sheet, t))
            for (const part of ["closeButton", "eyeButton", "connectButton"]) {
                verify(sheetTargets.indexOf(findChild(sheet.contentItem, part)) >= 0, part)
                verify(insideWindow(findChild(sheet.contentItem, part)), part + " outside")
            }
            verifyFingerSized(sheetTargets, "password sheet")
            // The keyboard whole on the screen, under the card.
            const keyboard = findChild(sheet.contentItem, "keyboardArea")
            verify(insideWindow(keyboard), "keyboard from " + keyboard.mapToItem(shell.contentItem, 0, 0).y
                   + ", " + keyboard.height + " high")
            verify(insideWindow(findChild(sheet.contentItem, "card")))
            mouseClick(findChild(sheet.contentItem, "closeButton"))
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            verifyListsUsable(page)
            TestSupport.nmSim(["remove-ap", "Study-Secure"])
            TestSupport.nmSim(["remove-ap", ssid])
        }

        // The keyboard's own keys are its style's business.
        function insideKeyboard(sheet, item) {
            const area = findChild(sheet.contentItem, "keyboardArea")
            for (let parent = item; parent; parent = parent.parent) {
                if (parent === area)
                    return true
            }
            return false
        }
    }
}
