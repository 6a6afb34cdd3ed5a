import QtQuick
import QtQuick.Controls
import Orvek.Theme

// A flat full-colour button a tenth of the screen tall, square on top with
// the given bottom corner radii, label in bold white (dark on a bright fill).
AbstractButton {
    id: button
    property string label
    property color color: "#0EA8E2"
    property real screenHeight: 800
    property real radiusBottomLeft: 0
    property real radiusBottomRight: 0

    implicitHeight: screenHeight / 10
    implicitWidth: 200
    text: label

    background: Item {
        readonly property real radius: Math.max(button.radiusBottomLeft, button.radiusBottomRight)
        Rectangle { anchors.fill: parent; color: button.color; radius: parent.radius }
        // Square off the corners that have no radius.
        Rectangle { anchors { top: parent.top; left: parent.left; right: parent.right } height: parent.height / 2; color: button.color }
        Rectangle { visible: button.radiusBottomLeft === 0; anchors { bottom: parent.bottom; left: parent.left } width: parent.width / 2; height: parent.height / 2; color: button.color }
        Rectangle { visible: button.radiusBottomRight === 0; anchors { bottom: parent.bottom; right: parent.right } width: parent.width / 2; height: parent.height / 2; color: button.color }
        Rectangle { anchors.fill: parent; color: "#FFFFFF"; opacity: button.pressed ? 0.15 : 0; radius: parent.radius }
    }
    contentItem: Text {
        text: button.label
        textFormat: Text.PlainText
        // White where it reads on the fill, else dark.
        color: Theme.inkOn(button.color, font.pixelSize, font.bold)
        font.bold: true
        font.pixelSize: button.screenHeight / 32
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
