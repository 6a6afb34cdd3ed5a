import QtQuick
import QtQuick.Controls
import Orvek.Theme
// The red "Disconnect" button; a white spinner replaces the power symbol
// while an operation runs (the caller then gives no action).
AbstractButton {
    id: button
    property bool loading: false
    property var pressAction: null
    enabled: pressAction !== null && pressAction !== undefined
    onClicked: if (pressAction) pressAction()
    padding: 14
    implicitHeight: 64
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding

    background: Rectangle {
        color: "#FF4949"
        radius: 8
        Rectangle { anchors.fill: parent; radius: parent.radius; color: "#000000"; opacity: button.pressed ? 0.15 : 0 }
    }
    contentItem: Row {
        spacing: 10
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: button.loading ? spin : symbol
        }
        Component { id: spin; SizedLoader { boxHeight: 24; boxWidth: 24; color: "#FFFFFF" } }
        Component {
            id: symbol
            Text { text: Icons.powerOff; color: "#FFFFFF"; font.family: Theme.iconFamily; font.pixelSize: 26 }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Disconnect"
            color: "#FFFFFF"
            font.bold: true
            font.pixelSize: 22
        }
    }
}
