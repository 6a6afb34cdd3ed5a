import QtQuick
import Orvek.Controls
import Orvek.Settings.About
// The About page: device id, service and shell versions and the cloud row,
// filled in over the first three seconds. The cloud row leads through the
// passcode screen to the cloud QR dialog, which the state asks for.
Item {
    id: page
    objectName: "aboutWidget"
    readonly property alias aboutState: aboutState
    // The passcode screen while it is open.
    property QtObject lockScreen: null

    AboutWidgetState { id: aboutState }

    Component {
        id: passcodeScreen
        PasscodeScreen { }
    }

    Connections {
        target: aboutState
        function onLockScreenRequested() {
            const screen = passcodeScreen.createObject(page, {
                verdicts: aboutState,
                enteredAction: code => aboutState.onPasscodeEntered(code),
                cancelAction: () => aboutState.onPasscodeCancelled()
            })
            page.lockScreen = screen
            screen.open()
        }
        function onLockScreenCloseRequested() {
            const screen = page.lockScreen
            page.lockScreen = null
            if (screen)
                screen.close()
        }
        function onQrDialogRequested(qrText) {
            AboutDialogs.showQrDialog(page, () => aboutState.qrDialogClosed(), qrText)
        }
    }

    ListView {
        objectName: "aboutMenu"
        anchors.fill: parent
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: aboutState.rowCount
        delegate: ListItemData {
            required property int index
            readonly property var row: aboutState.menu[index]
            objectName: "aboutRow" + index
            width: ListView.view.width
            fontSize: 20
            fontWeight: 500
            glyph: row.symbol
            title: row.label
            value: row.value
            pressAction: row.tappable ? () => aboutState.tap(index) : null
            // Versions and the device id are there to be read.
            fadeWhenDisabled: false
        }
    }
}
