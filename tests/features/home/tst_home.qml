import QtQuick
import QtTest
import Orvek.Theme
import Orvek.Navigation
import Orvek.Controls
import Orvek.Home
import OrvekTest

Item {
    id: window
    width: 1280
    height: 800

    Component {
        id: homeComponent
        HomeScreen { width: window.width; height: window.height }
    }

    TestCase {
        name: "HomeScreen"
        when: windowShown

        function init() {
            TestSupport.resetPreferences()
        }

        function makeHome() {
            const home = createTemporaryObject(homeComponent, window)
            verify(home)
            return home
        }

        function taskButtons(home) {
            const grid = findChild(home, "taskGrid")
            const buttons = []
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].title !== undefined)
                    buttons.push(grid.children[i])
            compare(buttons.length, 5)
            return buttons
        }

        function test_nothingDue() {
            const home = makeHome()
            const buttons = taskButtons(home)
            compare(buttons.map(b => b.title), ["Survey", "Weigh In", "FollowUp", "Sync Issue", "Start Monitoring"])
            for (const b of buttons) {
                verify(!b.enabled, b.title)
                compare(b.opacity, 1)
            }
            compare(findChild(home, "stripLabel").text, "Watch Monitoring")
            compare(findChild(home, "stripLabel").color, "#9e9e9e")
            compare(findChild(home, "stripStatus").text, "Inactive")
            compare(findChild(home, "stripStatus").color, "#9e9e9e")
            verify(!findChild(home, "countdownBox").visible)
        }

        function test_clockFonts() {
            const home = makeHome()
            const time = findChild(home, "timeText")
            compare(time.font.family, Theme.clockFamily)
            compare(time.font.weight, 500)
            compare(time.font.pixelSize, Math.floor(800 / 7))
            compare(findChild(home, "meridiemText").font.family, Theme.meridiemFamily)
            compare(findChild(home, "weekdayText").font.weight, 400)
            compare(findChild(home, "dateText").font.weight, 300)
            verify(findChild(home, "meridiemText").text === "AM" || findChild(home, "meridiemText").text === "PM")
        }

        function test_pendingProtocolPulses() {
            const home = makeHome()
            home.state.flags.isProtocolPending = true
            const status = findChild(home, "stripStatus")
            compare(status.text, "Tap to start")
            compare(status.color, "#f5b100")
            compare(findChild(home, "stripLabel").color, "#f5b100")
            const start = taskButtons(home)[4]
            verify(start.enabled)
            // The button and the text follow the same pulse.
            tryVerify(() => start.opacity < 0.9)
            compare(start.opacity, home.pulse)
            compare(status.opacity, home.pulse)
        }

        function test_runningProtocolShowsTheCountdown() {
            const home = makeHome()
            home.state.flags.protocolDateTime = Date.now() + (47 * 3600 + 30 * 60) * 1000
            home.state.flags.isProtocolRunning = true
            const box = findChild(home, "countdownBox")
            verify(box.visible)
            compare(findChild(home, "countdownText").text, "48h")
            compare(findChild(home, "stripStatus").text, "Active")
            compare(findChild(home, "stripStatus").color, "#6cd402")
            compare(findChild(home, "stripLabel").color, "#ffffff")
            // Nothing pulses while only the protocol runs.
            verify(!home.state.pulsing)
        }

        function test_surveyUnavailableShowsTheMessageBar() {
            const home = makeHome()
            // Not made until a message is shown.
            verify(!findChild(home, "messageBar"))
            home.state.surveyUnavailable("Survey <b>not</b> available")
            const bar = findChild(home, "messageBar")
            verify(bar)
            verify(bar.shown)
            compare(findChild(bar, "messageText").text, "Survey <b>not</b> available")
            compare(findChild(bar, "messageText").textFormat, Text.PlainText)
            // Along the bottom edge, the whole width, over the task buttons.
            const origin = bar.mapToItem(home, 0, 0)
            compare(origin.x, 0)
            compare(bar.width, home.width)
            compare(origin.y + bar.height, home.height)
            verify(bar.height >= 48)
            const grid = findChild(home, "taskGrid")
            verify(findChild(home, "messageLoader").z > grid.z)
            // A second message reuses the same bar.
            home.state.surveyUnavailable("Later")
            compare(findChild(home, "messageBar"), bar)
            compare(findChild(bar, "messageText").text, "Later")
        }

        function test_darkAndSyncButtonsIgnoreTaps() {
            const home = makeHome()
            home.state.flags.isSurveyDue = true
            const buttons = taskButtons(home)
            verify(buttons[0].enabled)
            const spy = createTemporaryObject(spyComponent, window, { target: buttons[3], signalName: "tapped" })
            mouseClick(buttons[3])
            mouseClick(buttons[1])
            compare(spy.count, 0)
        }

        function test_pendingProtocolOffer() {
            TestSupport.writePreference("protocol_till", 0)
            const home = makeHome()
            verify(home.state.flags.isProtocolPending)
            compare(findChild(home, "stripStatus").text, "Tap to start")

            // "Later" keeps it pending and writes nothing.
            mouseClick(findChild(home, "watchStrip"))
            let dialog = null
            tryVerify(() => (dialog = findOverlayChild("watchDialog")) !== null && dialog.opened)
            mouseClick(findChild(dialog.contentItem, "laterButton"))
            tryVerify(() => findOverlayChild("watchDialog") === null)
            compare(TestSupport.readPreference("protocol_till"), 0)
            verify(home.state.flags.isProtocolPending)

            // "Start" starts the 48-hour countdown at once.
            mouseClick(taskButtons(home)[4])
            tryVerify(() => (dialog = findOverlayChild("watchDialog")) !== null && dialog.opened)
            mouseClick(findChild(dialog.contentItem, "startButton"))
            tryVerify(() => home.state.flags.isProtocolRunning)
            verify(!home.state.flags.isProtocolPending)
            compare(findChild(home, "countdownText").text, "48h")
            compare(findChild(home, "stripStatus").text, "Active")
            verify(TestSupport.readPreference("protocol_till") > Date.now() + 47 * 3600 * 1000)
            tryVerify(() => findOverlayChild("watchDialog") === null)

            // A tap on the strip while running shows the running dialog.
            mouseClick(findChild(home, "watchStrip"))
            let running = null
            tryVerify(() => (running = findOverlayChild("betterAlertDialog")) !== null && running.opened)
            compare(findChild(running.contentItem, "dialogTitle").text, "Watch Monitoring \nRunning")
            mouseClick(findChild(running.contentItem, "continueButton"))
            tryVerify(() => findOverlayChild("betterAlertDialog") === null)
        }

        function findOverlayChild(name) {
            for (let i = 0; i < Dialogs.openDialogs.length; ++i)
                if (Dialogs.openDialogs[i].objectName === name)
                    return Dialogs.openDialogs[i]
            return null
        }

        function openSettings(home) {
            mouseClick(findChild(home, "settingsButton"))
            const loader = findChild(home, "settingsLoader")
            tryVerify(() => loader.item && loader.item.opened)
            return loader
        }

        function test_settingsWindowStartsAtTheHub() {
            const home = makeHome()
            let loader = openSettings(home)
            let content = loader.item.contentItem
            compare(findChild(content, "settingsHeading").text, "Settings")
            compare(findChild(content, "settingsHeading").font.pixelSize, Math.round(800 * 0.07))
            compare(findChild(content, "settingsLabel").opacity, 0)
            verify(WidgetNavigator.hasShowRoute)
            tryVerify(() => findChild(content, "menuItem5") !== null)
            const labels = []
            for (let i = 0; i < 6; ++i)
                labels.push(findChild(content, "menuItem" + i).label)
            compare(labels, ["Biosensor", "Scale", "Wifi", "Power", "About", "Activate Protocol"])

            // A page entry slides its framed page in.
            mouseClick(findChild(content, "menuItem2"))
            const stack = findChild(content, "switcherStack")
            tryCompare(stack, "busy", false, 30000)
            compare(findChild(stack.currentItem, "settingsHeading").text, "Wifi")
            compare(findChild(stack.currentItem, "settingsLabel").opacity, 0.7)

            // The page's back arrow, a finger wide, slides the hub back in.
            const back = findChild(stack.currentItem, "backButton")
            verify(back.visible)
            verify(back.width >= 48 && back.height >= 48, back.width + "x" + back.height)
            mouseClick(back)
            tryVerify(() => !stack.busy && findChild(stack.currentItem, "settingsHeading").text === "Settings", 30000)
            verify(!findChild(stack.currentItem, "backButton").visible)
            verify(loader.item.opened)
            mouseClick(findChild(content, "menuItem2"))
            tryVerify(() => !stack.busy && findChild(stack.currentItem, "settingsHeading").text === "Wifi", 30000)

            // A tap outside closes the window and unregisters the switcher.
            mouseClick(window, 40, 400)
            tryCompare(loader, "active", false)
            tryVerify(() => !WidgetNavigator.hasShowRoute)

            // Reopening starts at the hub again.
            loader = openSettings(home)
            content = loader.item.contentItem
            compare(findChild(findChild(content, "switcherStack").currentItem, "settingsHeading").text, "Settings")
            mouseClick(window, 40, 400)
            tryCompare(loader, "active", false)
        }

        function test_activateProtocolThreeTimes() {
            const home = makeHome()
            const loader = openSettings(home)
            const content = loader.item.contentItem
            const before = WidgetNavigator.signalStartTest.value
            for (let i = 0; i < 3; ++i)
                mouseClick(findChild(content, "menuItem5"))
            compare(WidgetNavigator.signalStartTest.value, before + 3)
            const stack = findChild(content, "switcherStack")
            compare(stack.depth, 1)
            compare(findChild(stack.currentItem, "settingsHeading").text, "Settings")
            // The home screen answered with a fresh programme: nothing lit yet.
            verify(!home.state.flags.isSurveyDue)
            mouseClick(window, 40, 400)
            tryCompare(loader, "active", false)
        }
    }

    Component {
        id: spyComponent
        SignalSpy { }
    }
}
