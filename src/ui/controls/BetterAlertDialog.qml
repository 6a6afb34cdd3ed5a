import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvek.Theme
// A modal dialog, half the screen wide and high, that a tap outside does not
// close. "Continue" runs onContinue; the dialog stays open until something
// closes it. onClosed runs once, after it has left the screen.
Popup {
    id: dialog
    objectName: "betterAlertDialog"
    property string title
    property string text
    property string icon
    property var onContinue: null
    property var onClosedAction: null

    anchors.centerIn: Overlay.overlay
    readonly property Item screen: Overlay.overlay
    width: screen ? screen.width / 2 : 640
    height: screen ? screen.height / 2 : 400
    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    // The surface tone of every alert dialog, so it stands off the screen.
    background: Rectangle { color: Theme.surface; radius: 16 }

    contentItem: ColumnLayout {
        spacing: 16
        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            spacing: 12
            Text {
                visible: dialog.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.icon
                color: "#0EA8E2"
                font.family: Theme.iconFamily
                font.pixelSize: 40
            }
            Text {
                objectName: "dialogTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                // Titles and texts may carry outside text: never markup.
                textFormat: Text.PlainText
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
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.onBackground
            font.pixelSize: 22
        }
        Item { Layout.fillHeight: true }
        ThinButtonCapsule {
            objectName: "continueButton"
            Layout.fillWidth: true
            label: "Continue"
            color: "#0EA8E2"
            screenHeight: dialog.screen ? dialog.screen.height : 800
            radiusBottomLeft: 16
            radiusBottomRight: 16
            onClicked: if (dialog.onContinue) dialog.onContinue(dialog)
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
