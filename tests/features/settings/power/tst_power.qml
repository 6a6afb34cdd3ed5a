import QtQuick
import QtTest
import Orvek.App
import OrvekTest

// The Power page in the real shell window, with mouse clicks, against the
// simulated logind: the notice at once, the call five seconds later, also
// from a page that is gone.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: shellComponent
        OrvekShell { }
    }

    TestCase {
        name: "PowerPage"
        when: windowShown

        property var shell: null

        function init() {
            TestSupport.resetPreferences()
            compare(TestSupport.logind(["reset"]), "")
        }

        function openHome() {
            shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            const navigator = findChild(shell.contentItem, "navigator")
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen", 30000)
            return navigator.currentItem
        }

        // Settings button, then "Power" (the hub's fourth entry).
        function openPower(home) {
            mouseClick(findChild(home, "settingsButton"))
            const loader = findChild(home, "settingsLoader")
            tryVerify(() => loader.item && loader.item.opened, 30000)
            const content = loader.item.contentItem
            tryVerify(() => findChild(content, "menuItem3") !== null)
            compare(findChild(content, "menuItem3").label, "Power")
            mouseClick(findChild(content, "menuItem3"))
            const stack = findChild(content, "switcherStack")
            tryVerify(() => !stack.busy && findChild(stack.currentItem, "powerWidget") !== null, 30000)
            compare(findChild(stack.currentItem, "settingsHeading").text, "Power")
            const page = findChild(stack.currentItem, "powerWidget")
            verify(page.visible)
            return page
        }

        function closeSettings(home) {
            mouseClick(shell.contentItem, 40, 400)
            tryCompare(findChild(home, "settingsLoader"), "active", false, 30000)
        }

        // The Reboot/PowerOff calls logind received, as "Member [args]".
        function calls() {
            return TestSupport.logind(["calls"]).split("\n").filter(l => l.length > 0)
                    .map(l => l.substring(l.indexOf(" ") + 1))
        }

        // Polls logind until a call beyond `known` arrives; the milliseconds
        // from `since` until it was seen.
        function waitForCall(known, since) {
            let seenAt = 0
            tryVerify(() => {
                if (calls().length <= known)
                    return false
                seenAt = Date.now()
                return true
            }, 30000)
            return seenAt - since
        }

        function test_rebootThenShutdownFromAClosedPage() {
            const home = openHome()
            const page = openPower(home)
            const reboot = findChild(page, "powerItem0")
            compare(reboot.label, "Reboot")
            compare(findChild(page, "powerItem1").label, "Shutdown")

            // The notice at once, along the bottom of the page; no call yet.
            const notice = findChild(page, "powerNotice")
            verify(!notice.visible)
            const tappedAt = Date.now()
            mouseClick(reboot)
            verify(notice.visible)
            compare(findChild(notice, "messageText").text, "Rebooting in 5 seconds")
            compare(notice.mapToItem(page, 0, notice.height).y, page.height)
            compare(notice.width, page.width)
            compare(calls(), [])

            // The notice goes after 4 s, then exactly one Reboot(true)
            // arrives, not before 5 s.
            const sinceTap = waitForCall(0, tappedAt)
            verify(sinceTap >= 5000, "Reboot after " + sinceTap + " ms")
            verify(!notice.visible)
            compare(calls(), ["Reboot [true]"])

            // Shutdown, then the page closed at once: PowerOff(true) still
            // comes 5 s after the tap.
            const shutdown = findChild(page, "powerItem1")
            const shutdownAt = Date.now()
            mouseClick(shutdown)
            compare(findChild(notice, "messageText").text, "Shutting down in 5 seconds")
            verify(notice.visible)
            closeSettings(home)
            const sinceShutdown = waitForCall(1, shutdownAt)
            verify(sinceShutdown >= 5000, "PowerOff after " + sinceShutdown + " ms")
            compare(calls(), ["Reboot [true]", "PowerOff [true]"])
        }
    }
}
