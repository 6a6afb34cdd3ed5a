import QtQuick
import QtTest
import Orvek.Theme
import Orvek.Controls
import Orvek.App
import OrvekTest

// The status bar in the real shell window, on the NetworkManager mock and
// the connectivity manager stand-in.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: shellComponent
        OrvekShell { }
    }

    TestCase {
        name: "StatusBar"
        when: windowShown

        function init() {
            TestSupport.resetPreferences()
        }

        property var shell: null

        function openHome() {
            shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            const navigator = findChild(shell.contentItem, "navigator")
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "homeScreen")
            return navigator.currentItem
        }

        function test_indicators() {
            const home = openHome()
            const bar = findChild(home, "statusBar")
            const wifi = findChild(bar, "wifiIndicator")
            const watch = findChild(bar, "watchIndicator")
            const scale = findChild(bar, "scaleIndicator")
            // Left of the settings button, in this order, a fifteenth of the screen high.
            const settings = findChild(home, "settingsButton")
            const x = item => item.mapToItem(home, 0, 0).x
            tryVerify(() => x(wifi) < x(watch) && x(watch) < x(scale) && x(scale) < x(settings),
                      5000, [x(wifi), x(watch), x(scale), x(settings)].join(" "))
            compare(wifi.height, 800 / 15)
            compare(wifi.radius, wifi.width / 2)
            compare(findChild(scale, "indicatorIcon").text, Icons.scale)

            // Nothing heard from the devices yet: amber, with a dark symbol
            // (white would have 1.9:1 on it).
            compare(watch.color, "#f5b100")
            compare(scale.color, "#f5b100")
            compare(findChild(scale, "indicatorIcon").color, Theme.background)
            // The mock starts fully connected.
            tryCompare(wifi, "color", "#33c600", 30000)
            compare(findChild(wifi, "indicatorIcon").text, Icons.wifi)

            verify(TestSupport.setNetworkManagerState(50)) // connectedLocal
            tryCompare(wifi, "color", "#f5b100", 30000)
            compare(findChild(wifi, "indicatorIcon").text, Icons.wifiNoInternet)
            verify(TestSupport.setNetworkManagerState(20)) // disconnected
            tryCompare(wifi, "color", "#474747", 30000)

            TestSupport.cm(["emit", "BiosensorHealth", "0"])
            tryCompare(watch, "color", "#33c600")
            TestSupport.cm(["emit", "BiosensorHealth", "8"])
            tryCompare(watch, "color", "#e40000")
            TestSupport.cm(["emit", "ScaleHealth", "4"])
            tryCompare(scale, "color", "#e40000")
            TestSupport.cm(["emit", "ScaleHealth", "--signature", "s", "oops"])
            tryCompare(scale, "color", "#f5b100")
            TestSupport.cm(["emit", "ScaleHealth", "5"])
            tryCompare(scale, "color", "#33c600")
        }

        function measuringDialog() {
            for (let i = Dialogs.openDialogs.length - 1; i >= 0; --i)
                if (Dialogs.openDialogs[i] && Dialogs.openDialogs[i].objectName === "measuringWeightDialog")
                    return Dialogs.openDialogs[i]
            return null
        }

        function shownText(dialog, name) {
            const item = findChild(dialog.contentItem, name)
            return item && item.visible ? item.text : undefined
        }

        // A whole weigh-in as the stand-in plays it: transmitting, a reading
        // not yet in progress, two in progress, one with bad contact, the
        // complete one, then idle.
        function test_weighInOpensTheMeasuringDialog() {
            const home = openHome()
            const bar = findChild(home, "statusBar")
            TestSupport.cm(["scale-session", "--weight", "81.2", "--unit", "1", "--step-ms", "400"])
            tryVerify(() => measuringDialog() !== null && measuringDialog().opened, 30000)
            const dialog = measuringDialog()
            verify(bar.barState.weighDialogOpen)
            compare(shownText(dialog, "whoopsText"), "Whoops")

            tryVerify(() => findChild(dialog.contentItem, "headingBox").visible, 30000)
            compare(shownText(dialog, "modeHeading"), "Measuring")
            compare(shownText(dialog, "whoopsText"), undefined)
            tryCompare(findChild(dialog.contentItem, "modeHeading"), "text", "Invalid Contact", 30000)
            verify(findChild(dialog.contentItem, "invalidContactPicture").visible)
            compare(shownText(dialog, "modeText"), "Place both feet directly on the electrodes")
            tryCompare(findChild(dialog.contentItem, "modeHeading"), "text", "Reading Complete", 30000)
            compare(shownText(dialog, "weightText"), "81.20")
            compare(shownText(dialog, "unitText"), "Kg")
            compare(findChild(dialog.contentItem, "headingBox").color, "#6bd301")
            compare(dialog.weighState.shownProgress, 5)

            // More transmitting signals open no second dialog.
            TestSupport.cm(["emit", "ScaleHealth", "3"])
            wait(200)
            let open = 0
            for (let i = 0; i < Dialogs.openDialogs.length; ++i)
                if (Dialogs.openDialogs[i] && Dialogs.openDialogs[i].objectName === "measuringWeightDialog")
                    ++open
            compare(open, 1)

            // A tap outside closes it; the next transmitting opens a new one.
            mouseClick(shell.contentItem, 20, 20)
            tryVerify(() => measuringDialog() === null)
            verify(!bar.barState.weighDialogOpen)
            TestSupport.cm(["emit", "ScaleHealth", "3"])
            tryVerify(() => measuringDialog() !== null && measuringDialog().opened, 30000)
            compare(shownText(measuringDialog(), "whoopsText"), "Whoops")
            mouseClick(shell.contentItem, 20, 20)
            tryVerify(() => measuringDialog() === null)
        }

        // The bar keeps listening under the settings window, and the dialog
        // opens above it.
        function test_measuringDialogOverTheSettingsWindow() {
            const home = openHome()
            mouseClick(findChild(home, "settingsButton"))
            const loader = findChild(home, "settingsLoader")
            tryVerify(() => loader.item && loader.item.opened, 30000, "settings window: " + loader.active + " " + loader.item)
            TestSupport.cm(["emit", "ScaleHealth", "3"])
            tryVerify(() => measuringDialog() !== null && measuringDialog().opened, 30000)
            const dialog = measuringDialog()
            verify(dialog.z > loader.item.z)
            TestSupport.cm(["emit", "ScaleData", "72.5", "0", "0", "true", "false"])
            tryCompare(findChild(dialog.contentItem, "weightText"), "text", "72.50")
            compare(shownText(dialog, "unitText"), "Lbs")
            // What is drawn at the dialog's centre is the dialog.
            const centre = dialog.contentItem.mapToItem(dialog.parent, dialog.contentItem.width / 2, dialog.contentItem.height / 2)
            const overlay = dialog.parent
            let top = overlay.childAt(centre.x, centre.y)
            verify(top === dialog.contentItem.parent || top === dialog.background || top === dialog.contentItem,
                   "the measuring dialog is on top")
            mouseClick(shell.contentItem, 5, 400)
            tryVerify(() => measuringDialog() === null)
        }

        // A survey page hides the home screen; the bar still opens the dialog.
        function test_measuringDialogOverASurveyPage() {
            TestSupport.writePreference("survey_at", Date.now() - 60 * 1000)
            const home = openHome()
            const navigator = findChild(shell.contentItem, "navigator")
            const grid = findChild(home, "taskGrid")
            let survey = null
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].title === "Survey")
                    survey = grid.children[i]
            tryVerify(() => survey.enabled)
            mouseClick(survey)
            tryVerify(() => !navigator.busy && navigator.currentItem.objectName === "questionScreen", 30000)
            verify(!home.visible)

            TestSupport.cm(["emit", "ScaleHealth", "3"])
            tryVerify(() => measuringDialog() !== null && measuringDialog().opened, 30000)
            verify(measuringDialog().visible)
            mouseClick(shell.contentItem, 5, 400)
            tryVerify(() => measuringDialog() === null)
            compare(navigator.currentItem.objectName, "questionScreen")
        }
    }
}
