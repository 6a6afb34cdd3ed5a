import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvek.Theme
// The offer of the 48-hour watch protocol. The buttons' actions close or
// replace the dialog; a tap outside closes it without running either.
Popup {
    id: dialog
    objectName: "watchDialog"
    property var onLater: null
    property var onStart: null
    property var onClosedAction: null

    anchors.centerIn: Overlay.overlay
    readonly property Item screen: Overlay.overlay
    width: screen ? screen.width / 2 : 640
    height: screen ? screen.height / 2 : 400
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    // The surface tone, as the standard alert dialog: a button filled with
    // the error colour (the background tone) must still show as a button.
    background: Rectangle { color: Theme.surface; radius: 16 }

    readonly property real screenHeight: screen ? screen.height : 800

    contentItem: ColumnLayout {
        spacing: 16
        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.watch
                color: "#0EA8E2"
                font.family: Theme.iconFamily
                font.pixelSize: 40
            }
            Text {
                objectName: "dialogTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "48 Hour Health \nMonitoring"
                color: "#0EA8E2"
                font.bold: true
                font.pixelSize: 30
                horizontalAlignment: Text.AlignHCenter
            }
        }
        Text {
            objectName: "dialogText"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: "Kindly wear your watch for the next 48 hours so we can assess your health. Please tap start once you have the wearable on."
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.onBackground
            font.pixelSize: 22
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            spacing: 0
            Layout.fillWidth: true
            ThinButtonCapsule {
                objectName: "laterButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Later"
                // Not the error tone (the background's #2F2F2F), which
                // hardly differs from the dialog's surface: a mid grey that
                // shows as a button and keeps its white label readable.
                color: "#767676"
                screenHeight: dialog.screenHeight
                radiusBottomLeft: 16
                onClicked: if (dialog.onLater) dialog.onLater(dialog)
            }
            ThinButtonCapsule {
                objectName: "startButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Start"
                color: Theme.onSecondary
                screenHeight: dialog.screenHeight
                radiusBottomRight: 16
                onClicked: if (dialog.onStart) dialog.onStart(dialog)
            }
        }
    }

    onClosed: {
        const action = onClosedAction
        onClosedAction = null
        if (action)
            action()
        destroy()
    }
}
