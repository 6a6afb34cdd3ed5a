import QtQuick
import QtQuick.Controls
import Orvek.Theme
// The standard alert dialog: title, plain text and a row of actions. A tap
// outside closes it; onClosed runs once whatever closes it.
Dialog {
    id: dialog
    objectName: "alertDialog"
    property string content
    // [{label, onPressed(dialog), fontSize, fontWeight, objectName}]; the
    // last three are optional.
    property var actions: []
    property var onClosedAction: null

    anchors.centerIn: Overlay.overlay
    readonly property Item screen: Overlay.overlay
    width: Math.min(implicitWidth, screen ? screen.width - 80 : 600)
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 24
    background: Rectangle { color: Theme.surface; radius: 24 }
    header: Text {
        objectName: "dialogTitle"
        visible: dialog.title !== ""
        padding: 24
        bottomPadding: 0
        text: dialog.title
        // Titles and texts may carry outside text (an SSID): never markup.
        textFormat: Text.PlainText
        color: Theme.onBackground
        font.pixelSize: 26
        font.weight: 600
    }
    contentItem: Text {
        objectName: "dialogText"
        text: dialog.content
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.onBackground
        font.pixelSize: 20
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 16
        spacing: 8
        Repeater {
            model: dialog.actions
            SimpleButton {
                required property var modelData
                objectName: modelData.objectName || ""
                label: modelData.label
                fontSize: modelData.fontSize !== undefined ? modelData.fontSize : 21.0
                fontWeight: modelData.fontWeight !== undefined ? modelData.fontWeight : 600
                onClicked: if (modelData.onPressed) modelData.onPressed(dialog)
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
