import QtQuick
import QtQuick.Controls
import Orvek.Theme
// One answer option: a wide text button, or a square-ish emoji tile when the
// option has an icon. Filled with the accent colour while selected; the
// option's own colour marks the right edge (text) or the bottom edge (tile).
AbstractButton {
    id: button
    property string label
    property string emoji
    property bool isSelected: false
    property color markColor: "transparent"
    property bool hasMark: false
    property real tileHeight: 60
    property real tileWidth: 200
    property real labelSize: 20

    readonly property bool isTile: emoji !== ""
    implicitWidth: tileWidth
    implicitHeight: tileHeight
    padding: 0

    background: Rectangle {
        radius: 6
        color: button.isSelected ? Theme.onSecondary : Theme.onBackground
        clip: true
        Rectangle {
            objectName: "colorMark"
            visible: button.hasMark
            color: button.markColor
            x: button.isTile ? 0 : parent.width - width
            y: button.isTile ? parent.height - height : 0
            width: button.isTile ? parent.width : Math.max(4, parent.width * 0.03)
            height: button.isTile ? Math.max(4, parent.height * 0.05) : parent.height
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "#000000"
            opacity: button.pressed ? 0.12 : 0
        }
    }

    contentItem: Item {
        Text {
            objectName: "choiceLabel"
            visible: !button.isTile
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8 + Math.max(4, button.width * 0.03)
            text: button.label
            // Option labels come from the catalogue: data, never markup.
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: button.labelSize
            // White on the accent only where it reads.
            color: button.isSelected ? Theme.inkOn(Theme.onSecondary, font.pixelSize, font.bold) : "#3F3F3F"
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Column {
            visible: button.isTile
            anchors.centerIn: parent
            width: parent.width
            spacing: button.tileHeight * 0.04
            Text {
                objectName: "choiceIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                text: button.emoji
                font.family: Theme.emojiFamily
                font.pixelSize: button.tileHeight * 0.35
            }
            Text {
                objectName: "choiceTileLabel"
                width: parent.width
                text: button.label
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: button.labelSize
                color: button.isSelected ? Theme.inkOn(Theme.onSecondary, font.pixelSize, font.bold) : "#000000"
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
