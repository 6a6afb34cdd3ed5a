import QtQuick
import QtQuick.Window
import QtTest
import Orvek.Navigation
import Orvek.Theme
import OrvekTest

// The shell's own window on screens of other sizes than the 1280x800 it was
// drawn for: it covers each screen, and the home screen keeps its fractions.
// The run gives the offscreen platform an 800x480 and a 1920x1080 screen
// (screensizes.json).
TestCase {
    id: testCase
    name: "ScreenSizes"
    when: windowShown

    function init() {
        TestSupport.resetPreferences()
    }

    function test_fullScreen_data() {
        return [
            { tag: "800x480", width: 800, height: 480 },
            { tag: "1920x1080", width: 1920, height: 1080 }
        ]
    }

    function test_layout_data() {
        return test_fullScreen_data()
    }

    function screenOfSize(width, height) {
        const screens = Qt.application.screens
        for (let i = 0; i < screens.length; ++i)
            if (screens[i].width === width && screens[i].height === height)
                return screens[i]
        fail("no " + width + "x" + height + " screen; the test needs QT_QPA_PLATFORM="
             + "offscreen:configfile=tests/qml/screensizes.json")
    }

    // The shell as main.cpp loads it, on the given screen; its home screen
    // once it has taken the window's size.
    function showShell(screen) {
        const component = Qt.createComponent(WidgetNavigator.typeUrl("Orvek.App", "OrvekShell"))
        compare(component.status, Component.Ready, component.errorString())
        const shell = createTemporaryObject(component, null, { screen: screen })
        verify(shell)
        tryVerify(() => shell.visible)
        const home = findChild(shell.contentItem, "homeScreen")
        verify(home)
        tryCompare(home, "width", screen.width)
        tryCompare(home, "height", screen.height)
        return { shell: shell, home: home }
    }

    // Until the positioners have placed everything: children first, as a
    // child's new size makes its parent lay out again.
    function settle(item) {
        for (let i = 0; i < item.children.length; ++i)
            settle(item.children[i])
        waitForItemPolished(item)
    }

    function rectIn(item, root) {
        const topLeft = item.mapToItem(root, 0, 0)
        return { x: topLeft.x, y: topLeft.y, width: item.width, height: item.height,
                 right: topLeft.x + item.width, bottom: topLeft.y + item.height }
    }

    function fuzzy(actual, expected, what) {
        verify(Math.abs(actual - expected) <= 1, what + ": " + actual + ", expected " + expected)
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

    function test_fullScreen(data) {
        const screen = screenOfSize(data.width, data.height)
        const shown = showShell(screen)
        const shell = shown.shell
        compare(shell.visibility, Window.FullScreen)
        compare(shell.screen.name, screen.name)
        compare(shell.x, screen.virtualX)
        compare(shell.y, screen.virtualY)
        compare(shell.width, data.width)
        compare(shell.height, data.height)

        // The screenshot has the screen's size and is painted to its edges.
        const image = grabImage(shell.contentItem)
        compare(image.width, data.width)
        compare(image.height, data.height)
        for (const corner of [[0, 0], [data.width - 1, 0], [0, data.height - 1], [data.width - 1, data.height - 1]])
            verify(Qt.colorEqual(image.pixel(corner[0], corner[1]), Theme.background),
                   "pixel " + corner + " is " + image.pixel(corner[0], corner[1]))
    }

    // Margins are 1/40 of the height, the header a quarter of it; the five
    // task buttons share the width between the margins.
    function test_layout(data) {
        const w = data.width
        const h = data.height
        const shown = showShell(screenOfSize(w, h))
        const root = shown.shell.contentItem
        const home = shown.home
        settle(home)
        const margin = h / 40
        const headerTop = margin
        const headerBottom = margin + h / 4

        const cell = (w - 2 * margin) / 5
        const buttons = taskButtons(home)
        for (let i = 0; i < buttons.length; ++i) {
            const r = rectIn(buttons[i], root)
            fuzzy(r.x, margin + i * cell, "task button " + i + " x")
            fuzzy(r.y, headerBottom + margin, "task button " + i + " y")
            fuzzy(r.width, cell, "task button " + i + " width")
            fuzzy(r.height, cell, "task button " + i + " height")
        }

        const settings = rectIn(findChild(home, "settingsButton"), root)
        fuzzy(settings.width, h / 15, "settings button width")
        fuzzy(settings.height, h / 15, "settings button height")
        fuzzy(settings.right, w - margin, "settings button right edge")

        const statusBar = rectIn(findChild(home, "statusBar"), root)
        fuzzy(statusBar.height, h / 15, "status bar height")
        fuzzy(statusBar.width, 3 * h / 15 + 2 * h / 60, "status bar width")
        fuzzy(statusBar.right, settings.x - w / 80, "status bar right edge")

        const strip = rectIn(findChild(home, "watchStrip"), root)
        fuzzy(strip.right, w - margin, "watch strip right edge")

        const time = findChild(home, "timeText")
        compare(time.font.pixelSize, Math.floor(h / 7))
        const clock = rectIn(time, root)
        fuzzy(clock.x, margin + Math.max(2, w / 320) + w / 80, "clock x")

        // Everything of the header inside its band, the clock clear of the
        // status column even on the narrow screen.
        for (const part of [["settings button", settings], ["status bar", statusBar], ["watch strip", strip], ["clock", clock]]) {
            verify(part[1].y >= headerTop - 1 && part[1].bottom <= headerBottom + 1,
                   part[0] + " spans " + part[1].y + "-" + part[1].bottom + ", outside the header "
                   + headerTop + "-" + headerBottom)
        }
        verify(clock.right < Math.min(statusBar.x, strip.x),
               "the clock (to " + clock.right + ") runs into the status column (from "
               + Math.min(statusBar.x, strip.x) + ")")

        // The screenshot: the buttons' faces where the fractions put them,
        // the background between them and below.
        const image = grabImage(root)
        const probes = [
            [settings.x + settings.width * 0.15, settings.y + settings.height * 0.15, Theme.primary, "settings button"],
            [w / 2, h - margin / 2, Theme.background, "bottom margin"],
            [w - margin / 2, h / 2, Theme.background, "right margin"]
        ]
        for (let i = 0; i < 5; ++i) {
            const left = margin + i * cell
            const top = headerBottom + margin
            probes.push([left + cell * 0.2, top + cell * 0.9, Theme.primary, "task button " + i])
        }
        for (const probe of probes) {
            const pixel = image.pixel(Math.round(probe[0]), Math.round(probe[1]))
            verify(Qt.colorEqual(pixel, probe[2]),
                   probe[3] + " at " + Math.round(probe[0]) + "," + Math.round(probe[1]) + " is " + pixel
                   + ", expected " + probe[2])
        }
    }
}
