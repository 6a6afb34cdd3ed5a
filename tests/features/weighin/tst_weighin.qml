import QtQuick
import QtTest
import Orvek.Theme
import Orvek.Controls
import Orvek.WeighIn
import Orvek.App
import OrvekTest

// The weigh-in in the real shell window: the Weigh In task's prompt and
// snooze, and the measuring dialog fed by the connectivity manager stand-in.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: shellComponent
        OrvekShell { }
    }

    TestCase {
        name: "WeighIn"
        when: windowShown

        // The shell window of the running test.
        property var shell: null

        function init() {
            TestSupport.resetPreferences()
        }

        // Close what a test left open while its window is still there.
        function cleanup() {
            const open = []
            for (let i = 0; i < Dialogs.openDialogs.length; ++i)
                if (Dialogs.openDialogs[i])
                    open.push(Dialogs.openDialogs[i])
            for (const dialog of open)
                dialog.close()
            tryVerify(() => findOverlayChild("measuringWeightDialog") === null
                      && findOverlayChild("betterAlertDialog") === null)
        }

        function openHome() {
            shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            const navigator = findChild(shell.contentItem, "navigator")
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen")
            return navigator.currentItem
        }

        function findOverlayChild(name) {
            for (let i = 0; i < Dialogs.openDialogs.length; ++i)
                if (Dialogs.openDialogs[i] && Dialogs.openDialogs[i].objectName === name)
                    return Dialogs.openDialogs[i]
            return null
        }

        function weighButton(home) {
            const grid = findChild(home, "taskGrid")
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].title === "Weigh In")
                    return grid.children[i]
            return null
        }

        function emitReading(weight, unit, contact, inProgress, complete) {
            compare(TestSupport.cm(["emit", "ScaleData", String(weight), String(unit), String(contact),
                                    String(inProgress), String(complete)]), "")
        }

        // Opens the measuring dialog as the status bar does and waits until
        // the stand-in's readings reach it.
        function openMeasuringDialog(home, onClosed) {
            const dialog = WeighInDialogs.measuringWeightDialog(home, 800, 1280, onClosed)
            verify(dialog)
            tryVerify(() => dialog.opened)
            compare(findChild(dialog.contentItem, "whoopsText").text, "Whoops")
            verify(findChild(dialog.contentItem, "whoopsText").visible)
            verify(!findChild(dialog.contentItem, "headingBox").visible)
            // The first reading may race the new subscription: repeat it.
            tryVerify(() => {
                emitReading(72.5, 1, 0, false, false)
                return dialog.weighState.hasReading
            }, 10000)
            return dialog
        }

        function dotColors(content) {
            const colors = []
            for (let i = 0; i < 5; ++i)
                colors.push(String(findChild(content, "dot" + i).color))
            return colors
        }

        function test_promptSnoozesTheTask() {
            TestSupport.writePreference("measure_weight_at", Date.now() - 60 * 1000)
            const home = openHome()
            const button = weighButton(home)
            tryVerify(() => button.enabled, 30000, "a due weigh-in lights Weigh In")

            mouseClick(button)
            let prompt = null
            tryVerify(() => (prompt = findOverlayChild("betterAlertDialog")) !== null && prompt.opened)
            compare(findChild(prompt.contentItem, "dialogTitle").text, "Step on Scale")
            compare(findChild(prompt.contentItem, "dialogText").text,
                    "Kindly step on the connected scale so we can collect your weight and composition")
            compare(prompt.icon, Icons.scale)
            // The prompt stays on a tap outside it.
            mouseClick(home, 20, 20)
            verify(prompt.opened)
            verify(button.enabled)

            const before = Date.now()
            mouseClick(findChild(prompt.contentItem, "continueButton"))
            tryVerify(() => findOverlayChild("betterAlertDialog") === null)
            verify(!button.enabled, "Continue darkens the task")
            const due = TestSupport.readPreference("measure_weight_at")
            compare(due % 1000, 0)
            verify(due > before + 9 * 60 * 1000 && due <= Date.now() + 10 * 60 * 1000, String(due - before))
            compare(TestSupport.preferencesFile().measure_weight_at, due)
        }

        function test_measuringDialogShowsReadings() {
            const home = openHome()
            let closedRuns = 0
            const dialog = openMeasuringDialog(home, function () { ++closedRuns })
            const content = dialog.contentItem
            const heading = findChild(content, "modeHeading")
            const box = findChild(content, "headingBox")
            const text = findChild(content, "modeText")
            const weight = findChild(content, "weightText")
            const unit = findChild(content, "unitText")
            const picture = findChild(content, "invalidContactPicture")
            const dots = findChild(content, "loadingDots")

            // Over everything in the window, half the screen wide.
            verify(String(dialog.parent).startsWith("QQuickOverlay"), String(dialog.parent))
            compare(dialog.parent.parent, shell.contentItem.parent)
            verify(dialog.z >= 1000)
            compare(dialog.width, 640)
            verify(dialog.modal)

            // Measuring: orange heading, instruction, weight over its unit.
            compare(heading.text, "Measuring")
            compare(String(box.color), "#ff8a00")
            // Dark on the orange: white would have 2.4:1.
            compare(String(heading.color), "#2f2f2f")
            verify(heading.font.bold)
            compare(String(dialog.background.color), String(Theme.surface))
            compare(text.text, "Continue standing on the scale")
            compare(text.color, Theme.onBackground)
            compare(weight.text, "72.50")
            compare(unit.text, "Kg")
            compare(String(weight.color), "#b0b0b0")
            compare(String(unit.color), "#b0b0b0")
            compare(weight.font.pixelSize, 80)
            verify(unit.mapToItem(content, 0, 0).y > weight.mapToItem(content, 0, 0).y)
            verify(!picture.visible)
            compare(dots.count, 0)
            compare(dotColors(content), ["#c4c4c4", "#c4c4c4", "#c4c4c4", "#c4c4c4", "#c4c4c4"])

            // A signal of the wrong signature: "Whoops" until the next reading.
            compare(TestSupport.cm(["emit", "ScaleData", "--signature", "s", "hello"]), "")
            tryVerify(() => findChild(content, "whoopsText").visible)
            verify(!box.visible)
            verify(!findChild(content, "weightArea").visible)

            // Bad contact while in progress: red, the picture instead of the weight.
            emitReading(72.5, 1, 65533, true, false)
            tryCompare(heading, "text", "Invalid Contact")
            verify(!findChild(content, "whoopsText").visible)
            compare(String(box.color), "#ff0000")
            compare(String(heading.color), "#ffffff")
            compare(text.text, "Place both feet directly on the electrodes")
            verify(picture.visible)
            compare(picture.status, Image.Ready)
            verify(picture.sourceSize.width > 0)
            verify(!findChild(content, "weightArea").visible)

            // In progress, the dots light one a second, shown at the next reading.
            tryVerify(() => dialog.weighState.progress >= 2, 30000)
            emitReading(72.5, 1, 0, true, false)
            tryVerify(() => dots.count >= 2)
            tryCompare(heading, "text", "Measuring")
            const lit = dots.count
            const colors = dotColors(content)
            for (let i = 0; i < 5; ++i)
                compare(colors[i], i < lit ? "#ff8a00" : "#c4c4c4", "dot " + i)

            // Complete: green, all five dots, the weight stays.
            emitReading(72.5, 1, 0, true, true)
            tryCompare(heading, "text", "Reading Complete")
            compare(String(box.color), "#6bd301")
            compare(String(heading.color), "#2f2f2f")
            compare(dotColors(content), ["#6bd301", "#6bd301", "#6bd301", "#6bd301", "#6bd301"])
            compare(weight.text, "72.50")
            compare(unit.text, "Kg")
            verify(!text.visible)

            // A tap inside keeps it; a tap outside closes it, once.
            mouseClick(heading)
            verify(dialog.opened)
            compare(closedRuns, 0)
            mouseClick(home, 20, 20)
            tryCompare(dialog, "opened", false)
            tryVerify(() => closedRuns === 1)
            tryVerify(() => findOverlayChild("measuringWeightDialog") === null)
        }

        // Pounds and an unknown unit, no conversion.
        function test_unitLabels() {
            const home = openHome()
            const dialog = openMeasuringDialog(home, null)
            const content = dialog.contentItem
            emitReading(150.456, 0, 0, true, false)
            tryCompare(findChild(content, "weightText"), "text", "150.46")
            compare(findChild(content, "unitText").text, "Lbs")
            emitReading(80, 2, 0, true, false)
            tryCompare(findChild(content, "unitText"), "text", "??")
            compare(findChild(content, "weightText").text, "80.00")
            emitReading("nan", 1, 0, true, false)
            tryVerify(() => findChild(content, "whoopsText").visible)
            verify(!findChild(content, "weightArea").visible)
        }

        // The close after a complete reading closes this dialog only, also
        // above the settings window.
        function test_completeClosesOnlyItself() {
            const home = openHome()
            mouseClick(findChild(home, "settingsButton"))
            const loader = findChild(home, "settingsLoader")
            tryVerify(() => loader.item && loader.item.opened)
            const below = Dialogs.showBetterAlertDialog(home, "Below", "", null, null, "")
            tryVerify(() => below.opened)

            let closedRuns = 0
            const dialog = openMeasuringDialog(home, function () { ++closedRuns })
            verify(dialog.z > loader.item.z)
            verify(dialog.z > below.z)
            dialog.weighState.closeDelayMs = 400
            emitReading(70, 1, 0, true, true)
            emitReading(70, 1, 0, true, true)
            tryVerify(() => closedRuns === 1, 30000)
            verify(below.opened)
            verify(loader.item && loader.item.opened)
            compare(findOverlayChild("measuringWeightDialog"), null)
        }
    }
}
