import QtQuick
import QtTest
import Orvek.Theme
import Orvek.Controls
import Orvek.Settings.About
import Orvek.App
import OrvekTest

// The About page in the real shell window, with mouse clicks: the rows as
// they fill in (the version from the connectivity manager stand-in), the
// cloud QR code behind the test device's access code, 246810, and the lock
// that wrong codes earn.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: shellComponent
        OrvekShell { }
    }

    TestCase {
        name: "AboutPage"
        when: windowShown

        property var shell: null

        function init() {
            TestSupport.resetPreferences()
            TestSupport.cm(["reset"])
            TestSupport.cm(["set-version", "1.4.0"])
        }

        function cleanup() {
            const open = Dialogs.openDialogs
            for (let i = 0; i < open.length; ++i)
                open[i].close()
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
        }

        function openHome() {
            shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            const navigator = findChild(shell.contentItem, "navigator")
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen", 30000)
            return navigator.currentItem
        }

        // Settings button, then "About" (the hub's fifth entry).
        function openAbout(home) {
            mouseClick(findChild(home, "settingsButton"))
            const loader = findChild(home, "settingsLoader")
            tryVerify(() => loader.item && loader.item.opened, 30000)
            const content = loader.item.contentItem
            tryVerify(() => findChild(content, "menuItem4") !== null)
            compare(findChild(content, "menuItem4").label, "About")
            mouseClick(findChild(content, "menuItem4"))
            const stack = findChild(content, "switcherStack")
            tryVerify(() => !stack.busy && findChild(stack.currentItem, "aboutWidget") !== null, 30000)
            compare(findChild(stack.currentItem, "settingsHeading").text, "About")
            const page = findChild(stack.currentItem, "aboutWidget")
            verify(page.visible)
            return page
        }

        function row(page, index) {
            return findChild(findChild(page, "aboutMenu"), "aboutRow" + index)
        }

        // A row's value as shown: its text, "check" for a green check mark,
        // "spinner" while loading.
        function shownValue(page, index) {
            const r = row(page, index)
            const text = findChild(r, "valueText")
            if (text)
                return text.text
            const symbol = findChild(r, "valueSymbol")
            if (symbol)
                return symbol.text === Icons.checkCircle && Qt.colorEqual(symbol.color, "#388E3C") ? "check" : symbol.text
            return findChild(r, "valueSpinner") ? "spinner" : ""
        }

        function waitForCloud(page) {
            tryVerify(() => shownValue(page, 2) === "check", 30000)
            verify(page.aboutState.cloudReady)
        }

        // The passcode screen opened by a tap on the cloud row.
        function openLock(page) {
            mouseClick(row(page, 2))
            const screen = page.lockScreen
            verify(screen)
            tryVerify(() => screen.opened, 30000)
            return screen
        }

        function key(screen, name) {
            const k = findChild(screen.contentItem, name)
            verify(k, name)
            return k
        }

        function type(screen, digits) {
            for (const d of digits)
                mouseClick(key(screen, "key" + d))
        }

        function filledCircles(screen) {
            let filled = 0
            for (let i = 0; i < 6; ++i)
                if (findChild(screen.contentItem, "circle" + i).filled)
                    ++filled
            return filled
        }

        // The test device's QR text, read from the fixture beside its settings.
        function expectedQrText() {
            const request = new XMLHttpRequest()
            request.open("GET", Qt.resolvedUrl("../about/fixtures/valid/expected-qr.txt"))
            request.send()
            tryVerify(() => request.readyState === XMLHttpRequest.DONE, 30000)
            verify(request.responseText.length > 0, "QML_XHR_ALLOW_FILE_READ=1 lets the test read the fixture")
            return request.responseText
        }

        // What a scanner reads from the dialog as shown: the QR code on the
        // dialog's white.
        function scannedText(dialog) {
            const path = TestSupport.scratchFile("qr-dialog.png")
            let saved = false
            verify(dialog.background.parent.grabToImage(result => saved = result.saveToFile(path)))
            tryVerify(() => saved, 30000)
            const decoded = TestSupport.decodeQr(path)
            return decoded.endsWith("\n") ? decoded.slice(0, -1) : decoded
        }

        function test_rowsFillInAndTheCodeOpensTheQrCode() {
            const home = openHome()
            const page = openAbout(home)
            const labels = [0, 1, 2, 3].map(i => findChild(row(page, i), "title").text)
            compare(labels, ["Device Id", "Orvek Service", "Corvastine Cloud", "Orvek Shell"])
            compare(findChild(row(page, 0), "title").font.pixelSize, 20)
            compare(findChild(row(page, 0), "title").font.weight, 500)
            compare(shownValue(page, 0), "d-01")
            compare(shownValue(page, 2), "spinner")

            // The shell's version after 1 s; the cloud not yet ready, so a
            // tap on its row does nothing.
            tryVerify(() => shownValue(page, 3) === "v0.1.2", 30000)
            compare(shownValue(page, 2), "spinner")
            verify(!page.aboutState.cloudReady)
            mouseClick(row(page, 2))
            compare(page.lockScreen, null)
            verify(!page.aboutState.lockScreenOpen)

            // The service's Version text as it is, then the check mark.
            tryVerify(() => shownValue(page, 1) === "\u20681.4.0\u2069", 30000)
            waitForCloud(page)
            compare(page.lockScreen, null)

            const screen = openLock(page)
            compare(findChild(screen.contentItem, "passcodeTitle").text, "Enter App Passcode")
            const entry = screen.entry
            let verdicts = []
            page.aboutState.passcodeVerdicts.connect(accepted => verdicts.push(accepted))

            // A wrong code: five digits decide nothing; the sixth shakes
            // the circles, which then clear for another try.
            type(screen, "13579")
            compare(entry.count, 5)
            compare(filledCircles(screen), 5)
            compare(entry.phase, PasscodeScreenState.Typing)
            compare(verdicts, [])
            type(screen, "1")
            const circles = findChild(screen.contentItem, "circleRow")
            tryVerify(() => entry.shaking, 30000)
            tryVerify(() => circles.x !== 0, 30000)
            tryCompare(entry, "count", 0, 30000)
            compare(entry.phase, PasscodeScreenState.Typing)
            compare(filledCircles(screen), 0)
            tryCompare(circles, "x", 0, 30000)
            compare(verdicts, [false])
            compare(Dialogs.openDialogs.length, 0)

            // The right code, with a slip undone by backspace: the QR dialog
            // over the passcode screen.
            type(screen, "249")
            mouseClick(key(screen, "backspaceKey"))
            compare(entry.count, 2)
            type(screen, "6810")
            tryVerify(() => Dialogs.openDialogs.length === 1, 30000)
            const dialog = Dialogs.openDialogs[0]
            tryVerify(() => dialog.opened, 30000)
            compare(verdicts, [false, true])
            verify(screen.visible)
            compare(findChild(dialog.contentItem, "qrTitle").text, "Scan QR using the OrvekConnect app")
            const done = findChild(dialog.contentItem, "doneButton")
            compare(done.contentItem.text, "Done")
            const qr = findChild(dialog.contentItem, "qrCode")
            compare(qr.width, 200)
            compare(qr.height, 200)
            compare(qr.Accessible.name, "qr code")

            const expected = expectedQrText()
            compare(expected.length, 279)
            compare(scannedText(dialog), expected)

            // Done: back on the About page, the passcode screen gone.
            mouseClick(done)
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            tryCompare(page, "lockScreen", null, 30000)
            verify(!page.aboutState.lockScreenOpen)
            tryVerify(() => findChild(page, "passcodeScreen") === null, 30000)
            verify(page.visible)
        }

        // Five wrong codes tapped in: the digit keys go off and the time
        // left shows, counted down by the clock; the lock stays when the
        // screen is closed and opened again, and once it is over the right
        // code opens the QR code.
        function test_wrongCodesLockTheKeypad() {
            const home = openHome()
            const page = openAbout(home)
            waitForCloud(page)
            const start = TestSupport.clockMs()
            TestSupport.pinClock(start)

            let screen = openLock(page)
            const lockText = () => findChild(screen.contentItem, "passcodeLockText")
            for (let attempt = 1; attempt <= 4; ++attempt) {
                type(screen, "13579" + attempt)
                tryVerify(() => screen.entry.shaking, 30000)
                tryVerify(() => screen.entry.phase === PasscodeScreenState.Typing && screen.entry.count === 0, 30000)
                compare(lockText().text, "")
            }
            type(screen, "135795")
            tryVerify(() => screen.entry.phase === PasscodeScreenState.Locked, 30000)
            compare(lockText().text, "Try again in 30 s")
            verify(lockText().visible)
            compare(lockText().textFormat, Text.PlainText)
            const digit = key(screen, "key2")
            verify(!digit.enabled)
            verify(!key(screen, "backspaceKey").enabled)
            verify(key(screen, "cancelKey").enabled)
            type(screen, "246810")
            compare(screen.entry.count, 0) // the keys do nothing
            compare(filledCircles(screen), 0)
            compare(Dialogs.openDialogs.length, 0)

            TestSupport.pinClock(start + 12000)
            tryCompare(lockText(), "text", "Try again in 18 s", 30000)

            // Closed and opened again: still locked.
            mouseClick(key(screen, "cancelKey"))
            tryCompare(page, "lockScreen", null, 30000)
            screen = openLock(page)
            compare(screen.entry.phase, PasscodeScreenState.Locked)
            compare(lockText().text, "Try again in 18 s")

            TestSupport.pinClock(start + 30000)
            tryCompare(lockText(), "text", "", 30000)
            verify(key(screen, "key2").enabled)
            type(screen, "246810")
            tryVerify(() => Dialogs.openDialogs.length === 1 && Dialogs.openDialogs[0].opened, 30000)
            compare(TestSupport.readPreference("passcode_failures"), 0)
        }

        // Cancel: back to the About page, no code checked; a tap outside the
        // QR dialog closes it and the passcode screen alike.
        function test_cancelAndTapOutside() {
            const home = openHome()
            const page = openAbout(home)
            waitForCloud(page)
            let verdicts = []
            page.aboutState.passcodeVerdicts.connect(accepted => verdicts.push(accepted))

            let screen = openLock(page)
            type(screen, "24681")
            mouseClick(key(screen, "cancelKey"))
            tryCompare(page, "lockScreen", null, 30000)
            tryVerify(() => findChild(page, "passcodeScreen") === null, 30000)
            verify(!page.aboutState.lockScreenOpen)
            compare(verdicts, [])
            compare(Dialogs.openDialogs.length, 0)

            // Opened again: a fresh entry.
            screen = openLock(page)
            compare(screen.entry.count, 0)
            type(screen, "246810")
            tryVerify(() => Dialogs.openDialogs.length === 1 && Dialogs.openDialogs[0].opened, 30000)
            compare(verdicts, [true])
            mouseClick(shell.contentItem, 20, 20)
            tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
            tryCompare(page, "lockScreen", null, 30000)
            verify(!page.aboutState.lockScreenOpen)
        }
    }
}
