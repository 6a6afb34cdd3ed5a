import QtQuick
import QtTest
import Orvek.Theme
import Orvek.Controls
Item {
    id: window
    width: 1280
    height: 800

    TestCase {
        name: "Dialogs"
        when: windowShown

        function test_betterAlertIgnoresTapsOutside() {
            let closed = 0
            let continued = 0
            const dialog = Dialogs.showBetterAlertDialog(window, "Watch Monitoring \nRunning", "text",
                                                         function () { ++continued }, function () { ++closed }, Icons.watch)
            tryVerify(() => dialog.opened)
            compare(findChild(dialog.contentItem, "dialogTitle").text, "Watch Monitoring \nRunning")
            compare(dialog.width, 640)
            compare(dialog.height, 400)

            mouseClick(window, 20, 20)
            verify(dialog.visible)
            // "Continue" whose action does not close leaves it open.
            mouseClick(findChild(dialog.contentItem, "continueButton"))
            compare(continued, 1)
            verify(dialog.visible)
            compare(closed, 0)

            dialog.close()
            tryVerify(() => closed === 1)
        }

        function test_betterAlertContinueThatCloses() {
            let closed = 0
            const dialog = Dialogs.showBetterAlertDialog(window, "T", "text",
                                                         function (d) { d.close() }, function () { ++closed })
            tryVerify(() => dialog.opened)
            mouseClick(findChild(dialog.contentItem, "continueButton"))
            tryVerify(() => closed === 1)
        }

        function test_alertDialogClosesOnTapOutsideOnce() {
            let closed = 0
            let pressed = 0
            const dialog = Dialogs.showAlertDialog(window, "Title", "Content",
                                                   [{ label: "OK", onPressed: function (d) { ++pressed; d.close() } }],
                                                   function () { ++closed })
            tryVerify(() => dialog.opened)
            mouseClick(window, 20, 20)
            tryVerify(() => closed === 1)
            compare(pressed, 0)
        }

        function test_watchDialog() {
            let later = 0
            let start = 0
            let dialog = Dialogs.wtachDialog(window, function (d) { ++later; d.close() }, function (d) { ++start; d.close() })
            tryVerify(() => dialog.opened)
            compare(findChild(dialog.contentItem, "dialogTitle").text, "48 Hour Health \nMonitoring")
            compare(findChild(dialog.contentItem, "laterButton").color, "#767676")
            compare(findChild(dialog.contentItem, "startButton").color, Theme.onSecondary)
            // A tap outside closes it and runs neither action.
            mouseClick(window, 20, 20)
            tryVerify(() => !dialog || !dialog.visible)
            compare(later + start, 0)

            dialog = Dialogs.wtachDialog(window, function (d) { ++later; d.close() }, function (d) { ++start; d.close() })
            tryVerify(() => dialog.opened)
            mouseClick(findChild(dialog.contentItem, "startButton"))
            compare(start, 1)
            compare(later, 0)
        }

        // Pixels of a screenshot: the alert dialogs have the surface tone
        // behind their buttons, and each button's fill stands out from it.
        function test_buttonsStandOutFromTheDialog_data() {
            return [
                { tag: "offer, Later", button: "laterButton", fill: "#767676",
                  open: () => Dialogs.wtachDialog(window, null, null) },
                { tag: "offer, Start", button: "startButton", fill: Theme.onSecondary,
                  open: () => Dialogs.wtachDialog(window, null, null) },
                { tag: "better alert, Continue", button: "continueButton", fill: "#0EA8E2",
                  open: () => Dialogs.showBetterAlertDialog(window, "T", "text") },
                { tag: "alert, action", button: "okButton", fill: "#EAEAEA",
                  open: () => Dialogs.showAlertDialog(window, "T", "text", [{ label: "OK", objectName: "okButton" }]) },
            ]
        }

        function test_buttonsStandOutFromTheDialog(data) {
            const dialog = data.open()
            try {
                tryVerify(() => dialog.opened)
                const popup = dialog.background.parent
                const button = findChild(popup, data.button)
                verify(button, data.button)
                const shot = grabImage(popup)
                // Left of the centred label, and just above the button.
                const inside = button.mapToItem(popup, 10, button.height / 2)
                const above = button.mapToItem(popup, 10, -6)
                const fill = shot.pixel(Math.round(inside.x), Math.round(inside.y))
                const around = shot.pixel(Math.round(above.x), Math.round(above.y))
                const difference = (a, b) => Math.round(255 * (Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b)))
                verify(difference(around, Theme.surface) <= 6, "background " + around + ", surface " + Theme.surface)
                verify(difference(fill, Qt.color(data.fill)) <= 6, "fill " + fill + ", expected " + data.fill)
                verify(difference(fill, around) >= 40, "fill " + fill + " against " + around)
            } finally {
                dialog.close()
            }
            tryVerify(() => Dialogs.openDialogs.length === 0)
        }

        function test_listItemDataValue() {
            const spinnerRow = createTemporaryObject(listItemComponent, window, { title: "Orvek Service", value: null })
            verify(findChild(spinnerRow, "valueSpinner"))
            verify(!spinnerRow.enabled)

            const textRow = createTemporaryObject(listItemComponent, window,
                                                  { title: "Version", value: { text: "1.2", symbol: Icons.watch },
                                                    pressAction: function () {} })
            compare(findChild(textRow, "valueText").text, "1.2")
            verify(!findChild(textRow, "valueSymbol"))
            verify(textRow.enabled)

            const symbolRow = createTemporaryObject(listItemComponent, window, { title: "Paired", value: { symbol: Icons.watch } })
            compare(findChild(symbolRow, "valueSymbol").text, Icons.watch)
            verify(!findChild(symbolRow, "valueText"))
        }

        function test_sizedLoaderBox() {
            const spinner = createTemporaryObject(sizedLoaderComponent, window, { boxHeight: 30, boxWidth: 80 })
            compare(spinner.width, 80)
            compare(spinner.height, 30)
        }
    }

    Component { id: listItemComponent; ListItemData { } }
    Component { id: sizedLoaderComponent; SizedLoader { } }
}
