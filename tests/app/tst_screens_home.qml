import QtQuick
import QtTest
import Orvek.Controls
import Orvek.Theme
import Orvek.WeighIn
import OrvekTest

// The screen check of the home screen in each of its states, its dialogs
// and message, and the measuring dialog in each mode, at 800x480, 1280x800
// and 1920x1080.
ScreenCheckCase {
    name: "HomeScreens"

    function emitReading(weight, unit, contact, inProgress, complete) {
        compare(TestSupport.cm(["emit", "ScaleData", String(weight), String(unit), String(contact),
                                String(inProgress), String(complete)]), "")
    }

    function openDialog(open, name) {
        const dialog = open()
        verify(dialog, name)
        tryVerify(() => dialog.opened, 15000, name + " opens")
        return dialog
    }

    function test_home_data() {
        return sizes()
    }

    function test_home(data) {
        showShell(data)
        const flags = home.state.flags
        look("home")

        flags.isSurveyDue = true
        flags.isWeighDue = true
        flags.isFollowupDue = true
        flags.isProtocolPending = true
        stopPulse()
        look("home-due")

        flags.isSurveyDue = false
        flags.isWeighDue = false
        flags.isFollowupDue = false
        flags.isProtocolPending = false
        flags.protocolDateTime = Date.now() + (47 * 3600 + 30 * 60) * 1000
        flags.isProtocolRunning = true
        tryVerify(() => findChild(home, "countdownText") !== null, 30000)
        look("home-protocol-running")

        home.state.surveyUnavailable("The survey is not available right now.")
        look("home-message")
        verdict()
    }

    function test_homeDialogs_data() {
        return sizes()
    }

    function test_homeDialogs(data) {
        showShell(data)
        home.state.weighPromptRequested()
        let dialog = openDialog(() => Dialogs.openDialogs[0], "weigh prompt")
        look("dialog-step-on-scale")
        dialog.close()
        tryVerify(() => Dialogs.openDialogs.length === 0, 30000)

        home.state.protocol.offerDialogRequested()
        dialog = openDialog(() => Dialogs.openDialogs[0], "protocol offer")
        look("dialog-watch-offer")
        dialog.close()
        tryVerify(() => Dialogs.openDialogs.length === 0, 30000)

        home.state.protocol.runningDialogRequested()
        dialog = openDialog(() => Dialogs.openDialogs[0], "protocol running")
        look("dialog-protocol-running")
        dialog.close()
        tryVerify(() => Dialogs.openDialogs.length === 0, 30000)

        home.state.protocol.completionDialogRequested()
        dialog = openDialog(() => Dialogs.openDialogs[0], "protocol complete")
        look("dialog-protocol-complete")
        dialog.close()
        tryVerify(() => Dialogs.openDialogs.length === 0, 30000)

        dialog = openDialog(() => Dialogs.showAlertDialog(home, "Forget network?", "OrvekHome",
                                                          [{ label: "Cancel", onPressed: d => d.close() },
                                                           { label: "Forget", onPressed: d => d.close() }]),
                            "alert")
        look("dialog-alert")
        verdict()
    }

    function test_measuringDialog_data() {
        return sizes()
    }

    // As the status bar opens it: the screen's size, over the home screen.
    function test_measuringDialog(data) {
        showShell(data)
        const dialog = openDialog(() => WeighInDialogs.measuringWeightDialog(home, data.height, data.width, null),
                                  "measuring dialog")
        const content = dialog.contentItem
        look("measuring-no-reading")

        const shows = heading => dialog.weighState.hasReading && findChild(content, "modeHeading").text === heading
        emitReading(72.5, 1, 0, true, false)
        tryVerify(() => shows("Measuring"), 30000)
        look("measuring")

        emitReading(72.5, 1, 65533, true, false)
        tryVerify(() => shows("Invalid Contact"), 30000)
        look("measuring-invalid-contact")

        emitReading(1000, 0, 0, true, true)
        tryVerify(() => shows("Reading Complete"), 30000)
        compare(findChild(content, "weightText").text, "1000.00")
        look("measuring-complete")

        emitReading(1e300, 1, 0, true, true)
        tryVerify(() => !dialog.weighState.hasReading, 30000)
        look("measuring-absurd-weight")
        verdict()
    }
}
