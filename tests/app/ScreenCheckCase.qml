import QtQuick
import QtTest
import Orvek.Controls
import Orvek.Navigation
import OrvekTest

// The screen check's common steps: the shell full screen on the run's
// screen (800x480, 1280x800 or 1920x1080), and look(),
// which checks the window as it is now and writes its picture for the
// gallery. A test collects every problem of its screens and fails once at
// its end, naming each screen, size and text.
TestCase {
    id: screenCase
    when: windowShown

    property var shell: null
    property var home: null
    property string size: ""
    property var problems: []

    function init() {
        TestSupport.resetPreferences()
        problems = []
    }

    function cleanup() {
        const open = []
        for (let i = 0; i < Dialogs.openDialogs.length; ++i)
            if (Dialogs.openDialogs[i])
                open.push(Dialogs.openDialogs[i])
        for (const dialog of open)
            dialog.close()
        tryVerify(() => Dialogs.openDialogs.length === 0, 30000)
        home = null
        shell = null
    }

    // The run's one screen (each size runs on its own, see CMakeLists.txt).
    function sizes() {
        const screen = Qt.application.screens[0]
        return [{ tag: screen.width + "x" + screen.height, width: screen.width, height: screen.height }]
    }

    function screenOfSize(width, height) {
        const screens = Qt.application.screens
        for (let i = 0; i < screens.length; ++i)
            if (screens[i].width === width && screens[i].height === height)
                return screens[i]
        fail("no " + width + "x" + height + " screen")
    }

    // The shell as main.cpp loads it, full screen on the screen of `data`'s
    // size; returns its home screen.
    function showShell(data) {
        size = data.tag
        const component = Qt.createComponent(WidgetNavigator.typeUrl("Orvek.App", "OrvekShell"))
        compare(component.status, Component.Ready, component.errorString())
        shell = createTemporaryObject(component, null, { screen: screenOfSize(data.width, data.height) })
        verify(shell)
        const navigator = findChild(shell.contentItem, "navigator")
        tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen", 20000)
        home = navigator.currentItem
        tryCompare(home, "width", data.width, 30000)
        tryCompare(home, "height", data.height, 30000)
        return home
    }

    // Until the positioners have placed everything: children first, as a
    // child's new size makes its parent lay out again. A positioner whose
    // children changed size only asks for a polish, which the next frame
    // does; the check reads the positions before that, so it lays out now.
    function settle(item) {
        for (let i = 0; i < item.children.length; ++i)
            settle(item.children[i])
        if (typeof item.forceLayout === "function")
            item.forceLayout()
        waitForItemPolished(item)
    }

    // Checks the window as it is now, as the screen `screen`, and writes
    // its picture `screen`-`size`.png. The home screen's dark task buttons
    // and the controls in `alsoInactive` are off, drawn faded on purpose:
    // their texts need no contrast (WCAG exempts inactive controls), only
    // room.
    function look(screen, alsoInactive) {
        tryVerify(() => ScreenCheck.settled(shell), 20000, screen + " at " + size + " keeps moving")
        // From the window's root: the dialogs' overlay is beside the content.
        settle(shell.contentItem.parent)
        const inactive = alsoInactive ? alsoInactive.slice() : []
        const grid = home ? findChild(home, "taskGrid") : null
        for (let i = 0; grid && i < grid.children.length; ++i)
            if (grid.children[i].title !== undefined && !grid.children[i].enabled)
                inactive.push(grid.children[i])
        // A list makes the rows ahead of its view in the background: a row
        // still being made sits unplaced at the list's top, not drawn,
        // for a few frames. What is really wrong stays wrong, so the check
        // is made again, for at most 10 s, until it finds nothing.
        let found = ScreenCheck.check(shell, inactive)
        for (let again = 0; found.length > 0 && again < 100; ++again) {
            wait(100)
            settle(shell.contentItem.parent)
            found = ScreenCheck.check(shell, inactive)
        }
        for (const problem of found)
            problems.push(screen + " at " + size + ": " + problem)
        verify(ScreenCheck.saveScreen(shell, screen + "-" + size), "picture of " + screen)
    }

    // Fails with every problem found, one a line.
    function verdict() {
        verify(problems.length === 0, problems.length + " problems:\n" + problems.join("\n"))
    }

    // Opens the settings window at the hub.
    function openSettings() {
        mouseClick(findChild(home, "settingsButton"))
        const loader = findChild(home, "settingsLoader")
        tryVerify(() => loader.item && loader.item.opened, 30000)
        const content = loader.item.contentItem
        tryVerify(() => findChild(content, "menuItem0") !== null, 30000)
        return content
    }

    // The hub entry `position`; returns the page of object name `pageName`.
    function openPage(position, pageName) {
        const content = openSettings()
        // On a small screen the last entries are further down the list.
        const menu = findChild(content, "settingsMenu")
        menu.positionViewAtIndex(position, ListView.Contain)
        tryVerify(() => !menu.moving && findChild(content, "menuItem" + position) !== null, 30000)
        mouseClick(findChild(content, "menuItem" + position))
        const stack = findChild(content, "switcherStack")
        tryVerify(() => !stack.busy && findChild(stack.currentItem, pageName) !== null, 30000)
        return findChild(stack.currentItem, pageName)
    }

    function closeSettings() {
        const loader = findChild(home, "settingsLoader")
        if (!loader.active)
            return
        loader.item.close()
        tryCompare(loader, "active", false, 30000)
    }

    // The infinite pulse of lit buttons stopped at full strength, so what
    // is checked is the button at rest, not a moment of its fading.
    function stopPulse() {
        for (let i = 0; i < home.resources.length; ++i) {
            const object = home.resources[i]
            if (object && object.loops === Animation.Infinite && object.running !== undefined)
                object.running = false
        }
        home.pulse = 1
    }
}
