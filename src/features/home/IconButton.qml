import QtQuick
import QtQuick.Controls.Basic
import Orvek.Theme
// The square settings button with a white gear.
AbstractButton {
    id: button
    property real side: 48
    property string glyph: Icons.settings
    implicitWidth: side
    implicitHeight: side
    background: Rectangle {
        color: Theme.primary
        opacity: button.pressed ? 0.5 : 1
        border.color: Theme.onPrimary
        border.width: 1
        radius: 4
    }
    contentItem: Text {
        text: button.glyph
        color: "#FFFFFF"
        font.family: Theme.iconFamily
        font.pixelSize: button.side * 0.6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
