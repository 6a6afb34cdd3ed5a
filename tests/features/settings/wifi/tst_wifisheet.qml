import QtQuick
import QtTest
import QtQuick.VirtualKeyboard.Settings
import Orvek.Controls
import Orvek.Settings.Wifi
import Orvek.App
// The Wi-Fi password sheet, opened through the shared dialogs and driven with
// mouse clicks, the on-screen keyboard's keys included.
Item {
    id: window
    width: 1280
    height: 800

    // Reads and fills the clipboard for the copy checks.
    TextInput { id: scratch; width: 200; height: 30 }

    Component {
        id: ownerComponent
        Item { anchors.fill: parent }
    }

    Component {
        id: otherWindowComponent
        Window {
            property alias spot: spot
            width: 1280
            height: 800
            visible: true
            Item { id: spot; anchors.fill: parent }
        }
    }

    Component {
        id: shellComponent
        OrvekShell { }
    }

    TestCase {
        name: "WifiPassBottomSheet"
        when: windowShown

        // Opens a sheet whose actions record their calls in the returned
        // record; `gone` counts the sheet's closed signal.
        function openSheet(ssid, reEnter, context, keyManagement) {
            // Keys go to the active window's focus item.
            const shown = (context || window).Window.window
            shown.requestActivate()
            tryVerify(() => shown.active)
            const record = { closes: 0, submits: [], sheetGiven: null, gone: 0 }
            const sheet = WifiDialogs.wifiPassBottomSheet(context || window, ssid,
                                                      function () { ++record.closes },
                                                      function (text, given) { record.submits.push(text); record.sheetGiven = given },
                                                      reEnter, keyManagement)
            verify(sheet)
            sheet.closed.connect(function () { ++record.gone })
            record.sheet = sheet
            tryVerify(() => sheet.opened, 30000)
            return record
        }

        // A network's name as the sheet shows outside text: an isolate.
        function shown(ssid) {
            return "\u2068" + ssid + "\u2069"
        }

        function part(sheet, name) {
            const item = findChild(sheet.contentItem, name)
            verify(item, name)
            return item
        }

        // The keyboard looks for no word-prediction dictionary (none is installed).
        function init() {
            failOnWarning(/Hunspell/)
        }

        function cleanup() {
            const open = Dialogs.openDialogs
            for (let i = 0; i < open.length; ++i)
                if (open[i])
                    open[i].close()
            Dialogs.forget(null)
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
        }

        // The key of the on-screen keyboard that types `character`.
        function keyFor(sheet, character) {
            const pending = [part(sheet, "inputPanel")]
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

        function type(sheet, characters) {
            for (const character of characters) {
                let key = null
                tryVerify(() => (key = keyFor(sheet, character)) !== null, 30000, "key " + character)
                mouseClick(key)
            }
        }

        function textsIn(item, found) {
            if (item.font !== undefined && item.text !== undefined && item.color !== undefined)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                textsIn(item.children[i], found)
            return found
        }

        function test_layout_data() {
            return [
                { tag: "first entry", reEnter: false },
                { tag: "re-entry", reEnter: true },
            ]
        }
        function test_layout(data) {
            const sheet = openSheet("Home WiFi", data.reEnter).sheet
            compare(part(sheet, "title").text, "Connecting to")
            verify(part(sheet, "title").font.bold)
            const ssid = part(sheet, "ssidText")
            compare(ssid.text, shown("Home WiFi"))
            const field = part(sheet, "passwordField")
            compare(field.text, "")
            compare(field.placeholderText, "Password")
            verify(!sheet.passwordVisible)
            verify(!sheet.submitted)
            compare(part(sheet, "connectButton").label, "Connect")
            compare(part(sheet, "connectButton").fontSize, 21)
            compare(part(sheet, "connectButton").fontWeight, 600)
            compare(part(sheet, "closeButton").toolTipText, "Close")

            const line = part(sheet, "reEnterText")
            const ssidBottom = ssid.y + ssid.height
            if (data.reEnter) {
                verify(line.visible)
                compare(line.text, "Incorrect password! Please Re-enter")
                verify(line.font.bold)
                verify(Qt.colorEqual(line.color, "#FF0000"))
                verify(line.y >= ssidBottom)
                verify(field.y >= line.y + line.height)
            } else {
                verify(!line.visible)
                // Nothing between the SSID and the field but the column's spacing.
                compare(field.y - ssidBottom, part(sheet, "ssidText").parent.spacing)
            }

            // The sheet sits on the bottom edge with the keyboard at 45 % of
            // the screen's height under the card.
            tryCompare(sheet, "position", 1)
            compare(sheet.y + sheet.height, window.height)
            const area = part(sheet, "keyboardArea")
            compare(area.height, Math.round(window.height * 0.45))
            const card = part(sheet, "card")
            compare(area.mapToItem(null, 0, 0).y, card.mapToItem(null, 0, card.height).y)
            const panel = part(sheet, "inputPanel")
            tryVerify(() => panel.height > area.height * 0.9)
            verify(panel.height <= area.height + 1)
            // The input method knows where the keys are on screen.
            const keys = panel.mapToItem(null, 0, 0)
            tryVerify(() => Math.abs(Qt.inputMethod.keyboardRectangle.y - keys.y) < 2
                      && Qt.inputMethod.keyboardRectangle.height > 0,
                      5000, "keyboard rectangle " + Qt.inputMethod.keyboardRectangle + " panel at " + keys.y)
        }

        function test_ssidShownLiterally() {
            const ssid = part(openSheet("<b>x</b>", false).sheet, "ssidText")
            compare(ssid.text, shown("<b>x</b>"))
            compare(ssid.textFormat, Text.PlainText)
        }

        // The keyboard speaks the shell's US English.
        function test_usEnglishKeyboard() {
            openSheet("OrvekHome", false)
            tryCompare(VirtualKeyboardSettings, "locale", "en_US")
            compare(VirtualKeyboardSettings.activeLocales, ["en_US"])
        }

        // Real presses on the keyboard's keys reach the field, without forced
        // capitals, masked or in clear.
        function test_typeOnKeyboard_data() {
            return [
                { tag: "masked", reveal: false, shown: "••••" },
                { tag: "in clear", reveal: true, shown: "pass" },
            ]
        }
        function test_typeOnKeyboard(data) {
            const sheet = openSheet("Home WiFi", false).sheet
            const field = part(sheet, "passwordField")
            if (data.reveal)
                mouseClick(part(sheet, "eyeButton"))
            tryVerify(() => field.activeFocus)
            type(sheet, "pass")
            tryCompare(field, "text", "pass")
            compare(field.displayText, data.shown)
            verify(field.activeFocus)
        }

        // The keyboard's body in the sheet's very dark grey, edge to edge.
        function test_keyboardBodyDarkGrey() {
            const sheet = openSheet("Home WiFi", false).sheet
            const panel = part(sheet, "inputPanel")
            tryVerify(() => panel.keyboard.style !== null)
            verify(Qt.colorEqual(part(sheet, "keyboardArea").color, "#1C1C1C"))
            tryVerify(() => Qt.colorEqual(panel.keyboard.style.keyboardBackgroundColor, "#1C1C1C"),
                      5000, "keyboard body " + panel.keyboard.style.keyboardBackgroundColor)
        }

        function test_keyLabelsWhite() {
            const sheet = openSheet("Home WiFi", false).sheet
            let key = null
            tryVerify(() => (key = keyFor(sheet, "a")) !== null, 30000)
            const labels = textsIn(key, []).filter(t => t.visible && t.text.toLowerCase() === "a")
            verify(labels.length > 0)
            for (const label of labels)
                verify(Qt.colorEqual(label.color, "white"), "label colour " + label.color)
        }

        function test_eyeTogglesMask() {
            const sheet = openSheet("Home WiFi", false).sheet
            const field = part(sheet, "passwordField")
            const eye = part(sheet, "eyeIcon")
            field.text = "secret"
            compare(field.displayText, "••••••")
            compare(eye.text, "\ue8f5")
            mouseClick(part(sheet, "eyeButton"))
            verify(sheet.passwordVisible)
            compare(field.displayText, "secret")
            compare(eye.text, "\ue8f4")
            mouseClick(part(sheet, "eyeButton"))
            verify(!sheet.passwordVisible)
            compare(field.displayText, "••••••")
            compare(eye.text, "\ue8f5")
            compare(field.text, "secret")
        }

        function openEditMenu(sheet) {
            const field = part(sheet, "passwordField")
            const menu = findChild(field, "editMenu")
            verify(menu)
            mousePress(field, 20, field.height / 2)
            tryVerify(() => menu.opened, 30000)
            mouseRelease(field, 20, field.height / 2)
            return menu
        }

        function clipboard() {
            scratch.text = ""
            scratch.paste()
            return scratch.text
        }

        // Masked text can be selected but not copied or cut; in clear it can.
        function test_noCopyWhileMasked() {
            scratch.text = "sentinel"
            scratch.selectAll()
            scratch.copy()
            const sheet = openSheet("Home WiFi", false).sheet
            const field = part(sheet, "passwordField")
            field.text = "secret"

            let menu = openEditMenu(sheet)
            verify(!findChild(menu, "cutItem").visible)
            verify(!findChild(menu, "copyItem").visible)
            verify(findChild(menu, "pasteItem").visible)
            verify(findChild(menu, "selectAllItem").visible)
            mouseClick(findChild(menu, "selectAllItem"))
            tryVerify(() => !menu.visible)
            compare(field.selectionEnd - field.selectionStart, 6)
            field.copy()
            field.cut()
            compare(field.text, "secret")
            compare(clipboard(), "sentinel")

            mouseClick(part(sheet, "eyeButton"))
            field.selectAll()
            menu = openEditMenu(sheet)
            verify(findChild(menu, "cutItem").visible)
            verify(findChild(menu, "copyItem").visible)
            field.selectAll()
            // The menu's Copy itself (a click here races the menu's opening
            // transition on a busy machine).
            const copyItem = findChild(menu, "copyItem")
            tryVerify(() => copyItem.enabled)
            copyItem.triggered()
            compare(clipboard(), "secret")
        }

        // Connect takes only what NetworkManager takes as a passphrase for
        // the network's key management (WPA2's rule when none is given);
        // until then it stays disabled and the line under the field says
        // what is expected. The short ones are typed on the keyboard.
        function test_passphraseRule_data() {
            const wpa2 = "8 to 63 characters, or 64 hexadecimal digits"
            const sae = "At least one character"
            return [
                { tag: "empty", typed: "", text: "", accepted: false, hint: wpa2 },
                { tag: "7 characters", typed: "abcdefg", accepted: false, hint: wpa2 },
                { tag: "8 characters", typed: "abcdefgh", accepted: true, hint: wpa2 },
                { tag: "63 characters", text: "p".repeat(63), accepted: true, hint: wpa2 },
                { tag: "64 characters, not hex", text: "g".repeat(64), accepted: false, hint: wpa2 },
                { tag: "64 hex digits", text: "0123456789abcdefABCDEF".repeat(3).slice(0, 64), accepted: true, hint: wpa2 },
                { tag: "65 characters", text: "p".repeat(65), accepted: false, hint: wpa2 },
                { tag: "not ASCII", text: "gäste-wlan", accepted: false, hint: wpa2 },
                { tag: "7 characters, WPA2 named", keyManagement: "wpa-psk", typed: "abcdefg", accepted: false, hint: wpa2 },
                // WPA3 (SAE) passphrases have no length or character rule.
                { tag: "SAE empty", keyManagement: "sae", typed: "", text: "", accepted: false, hint: sae },
                { tag: "SAE 7 characters", keyManagement: "sae", typed: "abcdefg", accepted: true, hint: sae },
                { tag: "SAE 1 character", keyManagement: "sae", typed: "a", accepted: true, hint: sae },
                { tag: "SAE 65 characters", keyManagement: "sae", text: "p".repeat(65), accepted: true, hint: sae },
                { tag: "SAE not ASCII", keyManagement: "sae", text: "gäste-wlan", accepted: true, hint: sae },
            ]
        }
        function test_passphraseRule(data) {
            const record = openSheet("Home WiFi", false, undefined, data.keyManagement)
            const field = part(record.sheet, "passwordField")
            if (data.typed !== undefined) {
                type(record.sheet, data.typed)
                tryCompare(field, "text", data.typed)
            } else {
                field.text = data.text
            }
            const connect = part(record.sheet, "connectButton")
            const hint = part(record.sheet, "passphraseHint")
            compare(connect.enabled, data.accepted)
            compare(hint.opacity, data.accepted ? 0 : 1)
            compare(hint.text, data.hint)
            verify(hint.y >= field.y + field.height)
            mouseClick(connect)
            compare(record.submits, data.accepted ? [field.text] : [])
            compare(record.sheet.submitted, data.accepted)
            if (data.accepted) {
                // Connect leaves the sheet open for the caller to close.
                verify(record.sheetGiven === record.sheet)
                verify(record.sheet.visible)
            }
            record.sheet.close()
            tryVerify(() => record.gone === 1)
            tryVerify(() => Dialogs.openDialogs.length === 0)
            compare(record.closes, data.accepted ? 0 : 1)
        }

        function test_connectTyped() {
            const record = openSheet("Home WiFi", true)
            type(record.sheet, "okokokok")
            mouseClick(part(record.sheet, "connectButton"))
            compare(record.submits, ["okokokok"])
            record.sheet.close()
            tryVerify(() => record.gone === 1)
            compare(record.closes, 0)
        }

        function dragDown(sheet) {
            const start = part(sheet, "title").mapToItem(null, 40, 10)
            mousePress(window, start.x, start.y)
            for (let y = start.y + 20; y < window.height - 5; y += 20)
                mouseMove(window, start.x, y, -1, Qt.LeftButton)
            mouseRelease(window, start.x, window.height - 5)
        }

        function test_closeWithoutConnect_data() {
            return [
                { tag: "close button", how: "button" },
                { tag: "tap outside", how: "outside" },
                { tag: "drag down", how: "drag" },
                { tag: "caller", how: "caller" },
            ]
        }
        function test_closeWithoutConnect(data) {
            const record = openSheet("Home WiFi", false)
            type(record.sheet, "a")
            if (data.how === "button")
                mouseClick(part(record.sheet, "closeButton"))
            else if (data.how === "outside")
                mouseClick(window, window.width / 2, 20)
            else if (data.how === "drag")
                dragDown(record.sheet)
            else
                record.sheet.close()
            tryVerify(() => record.gone === 1, 30000)
            tryVerify(() => Dialogs.openDialogs.length === 0)
            compare(record.closes, 1)
            compare(record.submits, [])
        }

        // A network that hides its name: its name is asked first, in clear,
        // on the same keyboard; then its passphrase.
        function test_hiddenNetworkAsksNameFirst() {
            window.Window.window.requestActivate()
            tryVerify(() => window.Window.window.active)
            const record = { closes: 0, submits: [] }
            const sheet = WifiDialogs.hiddenNetworkSheet(window, true, () => ++record.closes,
                                                         (name, passphrase) => record.submits.push([name, passphrase]))
            verify(sheet)
            tryVerify(() => sheet.opened, 30000)
            const field = part(sheet, "passwordField")
            const next = part(sheet, "connectButton")
            compare(field.placeholderText, "Network name")
            compare(next.label, "Next")
            verify(!next.enabled)
            verify(!part(sheet, "eyeButton").visible)
            type(sheet, "attic")
            tryCompare(field, "text", "attic")
            compare(field.displayText, "attic")
            mouseClick(next)
            compare(field.text, "")
            compare(field.placeholderText, "Password")
            compare(next.label, "Connect")
            compare(part(sheet, "ssidText").text, shown("attic"))
            verify(part(sheet, "ssidText").visible)
            compare(field.displayText, "")
            type(sheet, "abcdefg")
            verify(!next.enabled)
            type(sheet, "h")
            tryVerify(() => next.enabled)
            mouseClick(next)
            compare(record.submits, [["attic", "abcdefgh"]])
            sheet.close()
            tryVerify(() => Dialogs.openDialogs.length === 0)
            compare(record.closes, 0)
        }

        // Each call makes a new sheet, empty and masked.
        function test_newSheetEachTime() {
            let record = openSheet("Home WiFi", false)
            mouseClick(part(record.sheet, "eyeButton"))
            part(record.sheet, "passwordField").text = "abc"
            record.sheet.close()
            tryVerify(() => record.gone === 1)
            record = openSheet("Home WiFi", false)
            compare(part(record.sheet, "passwordField").text, "")
            verify(!record.sheet.passwordVisible)
        }

        // Every item named `name` under `item`, hidden ones included.
        function allNamed(item, name, found) {
            if (item.objectName === name)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                allNamed(item.children[i], name, found)
            return found
        }

        function expectKeyboardParked(panel) {
            const host = window.Window.window.contentItem
            tryVerify(() => panel.parent === host, 30000, "keyboard back under the window")
            verify(!panel.visible)
            compare(allNamed(host, "inputPanel", []).length, 1)
        }

        function expectKeysWhereThePanelIs(panel) {
            tryVerify(() => Math.abs(Qt.inputMethod.keyboardRectangle.y - panel.mapToItem(null, 0, 0).y) < 2,
                      5000, "keyboard rectangle " + Qt.inputMethod.keyboardRectangle
                      + " panel at " + panel.mapToItem(null, 0, 0).y)
        }

        // One keyboard serves every sheet in turn: a sheet borrows the
        // window's keyboard, types into its own field, and gives it back
        // hidden when it closes.
        function test_oneKeyboardForEverySheet() {
            const first = openSheet("Home WiFi", false)
            const panel = part(first.sheet, "inputPanel")
            type(first.sheet, "ab")
            tryCompare(part(first.sheet, "passwordField"), "text", "ab")
            mouseClick(part(first.sheet, "closeButton"))
            tryVerify(() => first.gone === 1, 30000)
            expectKeyboardParked(panel)
            verify(!Qt.inputMethod.visible)

            // Another kind of sheet: the hidden network's name.
            const names = []
            const second = WifiDialogs.hiddenNetworkSheet(window, false, null, name => names.push(name))
            tryVerify(() => second.opened, 30000)
            compare(part(second, "inputPanel"), panel)
            verify(panel.visible)
            expectKeysWhereThePanelIs(panel)
            type(second, "cd")
            tryCompare(part(second, "passwordField"), "text", "cd")
            mouseClick(part(second, "connectButton"))
            compare(names, ["cd"])
            second.close()
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            expectKeyboardParked(panel)

            const third = openSheet("Attic", false)
            compare(part(third.sheet, "inputPanel"), panel)
            type(third.sheet, "e")
            tryCompare(part(third.sheet, "passwordField"), "text", "e")
        }

        // A sheet that opens while the last one still slides out (a wrong
        // passphrase brings the sheet back) takes the keyboard over; the old
        // one's end leaves it there.
        function test_keyboardHandedOverWhileClosing() {
            const first = openSheet("Home WiFi", false)
            const panel = part(first.sheet, "inputPanel")
            first.sheet.close()
            const second = openSheet("Home WiFi", true)
            tryVerify(() => first.gone === 1, 30000)
            compare(part(second.sheet, "inputPanel"), panel)
            verify(panel.visible)
            expectKeysWhereThePanelIs(panel)
            type(second.sheet, "xy")
            tryCompare(part(second.sheet, "passwordField"), "text", "xy")
            second.sheet.close()
            tryVerify(() => second.gone === 1, 30000)
            expectKeyboardParked(panel)
        }

        // A sheet destroyed with its owner while open does not take the
        // keyboard with it.
        function test_keyboardOutlivesItsSheet() {
            const owner = createTemporaryObject(ownerComponent, window)
            const record = openSheet("Home WiFi", false, owner)
            const panel = part(record.sheet, "inputPanel")
            owner.destroy()
            expectKeyboardParked(panel)
            const next = openSheet("Home WiFi", false)
            compare(part(next.sheet, "inputPanel"), panel)
            type(next.sheet, "q")
            tryCompare(part(next.sheet, "passwordField"), "text", "q")
        }

        // Texts of `item` shown in less than no room.
        function squeezedTexts(item, found) {
            if (item.visible && item.font !== undefined && item.text !== undefined && item.width < 0)
                found.push(item.text + " " + item.width)
            for (let i = 0; i < item.children.length; ++i)
                squeezedTexts(item.children[i], found)
            return found
        }

        // The keyboard made ahead, in the background and hidden, is the one
        // the first sheet gets, with every key laid out (made at no width,
        // its bottom row kept labels in boxes of negative width).
        function test_keyboardMadeAhead() {
            const other = createTemporaryObject(otherWindowComponent, window)
            tryVerify(() => other.visible && other.width === 1280)
            OnScreenKeyboard.warmUp(other.spot)
            // Made whole in the background before anything asks for it.
            let made = null
            tryVerify(() => (made = allNamed(other.contentItem, "inputPanel", [])[0] || null) !== null
                      && OnScreenKeyboard.incubator === null, 30000)
            verify(!made.visible)
            const record = openSheet("Home WiFi", false, other.spot)
            compare(part(record.sheet, "inputPanel"), made)
            verify(made.width > 0)
            tryVerify(() => squeezedTexts(made, []).length === 0, 5000, squeezedTexts(made, []).join(", "))
            type(record.sheet, "ok")
            tryCompare(part(record.sheet, "passwordField"), "text", "ok")
            record.sheet.close()
            tryVerify(() => record.gone === 1, 30000)
        }

        // Over the shell's settings window (itself a popup) the sheet is the
        // one on top: its keys and buttons get the taps.
        function test_overSettingsWindow() {
            const shell = createTemporaryObject(shellComponent, window)
            verify(shell)
            const navigator = findChild(shell.contentItem, "navigator")
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen", 30000)
            const home = navigator.currentItem
            mouseClick(findChild(home, "settingsButton"))
            const loader = findChild(home, "settingsLoader")
            tryVerify(() => loader.item && loader.item.opened, 30000)
            const settings = loader.item

            const record = openSheet("Home WiFi", false, settings.contentItem)
            type(record.sheet, "zzzzzzzz")
            tryCompare(part(record.sheet, "passwordField"), "text", "zzzzzzzz")
            mouseClick(part(record.sheet, "connectButton"))
            compare(record.submits, ["zzzzzzzz"])
            record.sheet.close()
            tryVerify(() => record.gone === 1)
            verify(settings.visible)
            compare(record.closes, 0)
        }
    }
}
