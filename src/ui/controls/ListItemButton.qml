import QtQuick
import QtQuick.Controls
import Orvek.Theme
// A light grey row button with a thin border; icon and label centred.
AbstractButton {
    id: button
    property string glyph
    property string label
    implicitHeight: 72
    implicitWidth: 300
    text: label

    background: Rectangle {
        color: "#EAEAEA"
        border.color: "#C8C8C8"
        border.width: 1
        radius: 6
        Rectangle { anchors.fill: parent; radius: parent.radius; color: "#000000"; opacity: button.pressed ? 0.1 : 0 }
    }
    leftPadding: 12
    rightPadding: 12
    contentItem: Item {
        id: content
        Row {
            anchors.centerIn: parent
            spacing: 12
            Text {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                text: button.glyph
                color: "#626262"
                font.family: Theme.iconFamily
                font.pixelSize: 30
            }
            // A label too long for the row breaks into a second line, then
            // elides; never runs past the row's edges.
            Text {
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, content.width - icon.width - parent.spacing))
                text: button.label
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: "#626262"
                font.pixelSize: 24
                font.weight: 600
            }
        }
    }
}
