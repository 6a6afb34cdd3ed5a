import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvek.Settings.About
// The cloud QR dialog: the public key as a QR code for the companion app.
// "Done" or a tap outside closes it; onClosed runs once, after it has closed.
Popup {
    id: dialog
    objectName: "qrDialog"
    // Empty when the device has no usable key: a message shows instead.
    property string qrText
    property var onClosedAction: null

    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 24
    width: 420
    height: 420
    background: Rectangle { color: "#FFFFFF"; radius: 16 }

    contentItem: Item {
        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width
            spacing: 16

            Text {
                objectName: "qrTitle"
                Layout.fillWidth: true
                text: "Scan QR using the OrvekConnect app"
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: "#000000"
                font.pixelSize: 20
            }
            QrCode {
                objectName: "qrCode"
                visible: dialog.qrText !== ""
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 200
                Layout.preferredHeight: 200
                text: dialog.qrText
                Accessible.role: Accessible.Graphic
                Accessible.name: "qr code"
            }
            Text {
                objectName: "qrMissing"
                visible: dialog.qrText === ""
                Layout.fillWidth: true
                text: "No cloud key is set up on this device."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: "#000000"
                font.pixelSize: 18
            }
            AbstractButton {
                id: done
                objectName: "doneButton"
                Layout.alignment: Qt.AlignHCenter
                padding: 12
                contentItem: Text {
                    text: "Done"
                    color: "#000000"
                    font.pixelSize: 20
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { radius: 6; color: "#000000"; opacity: done.pressed ? 0.1 : 0 }
                onClicked: dialog.close()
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
