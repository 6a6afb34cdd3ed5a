import QtQuick
import QtQuick.Controls
import Orvek.Theme
// A bottom-bar control of the survey screens: a filled capsule with text and
// an arrow, the arrow before the text (back) or after it (forward); white
// where white reads on the fill, else dark.
AbstractButton {
    id: control
    property string label
    property string glyph
    property bool glyphFirst: true
    property color color: Theme.onSecondary
    property real screenHeight: 800

    implicitHeight: screenHeight / 11
    implicitWidth: row.implicitWidth + screenHeight / 14
    text: label

    background: Rectangle {
        radius: height / 2
        color: control.color
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "#FFFFFF"
            opacity: control.pressed ? 0.15 : 0
        }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            layoutDirection: control.glyphFirst ? Qt.LeftToRight : Qt.RightToLeft
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.glyph
                color: Theme.inkOn(control.color, font.pixelSize, font.bold)
                font.family: Theme.iconFamily
                font.pixelSize: control.screenHeight / 28
            }
            Text {
                objectName: "controlLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: control.label
                color: Theme.inkOn(control.color, font.pixelSize, font.bold)
                font.bold: true
                font.pixelSize: control.screenHeight / 28
            }
        }
    }
}
