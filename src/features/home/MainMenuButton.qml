import QtQuick
import QtQuick.Controls.Basic
import Orvek.Theme
// A task button: lit (coloured, pulsing, tappable) or dark and inert.
AbstractButton {
    id: button
    property real screenWidth: 1280
    property string title
    property string glyph
    property bool isActive: false
    property color litColor: "#FFFFFF"
    property real pulse: 1
    signal tapped()

    enabled: isActive
    opacity: isActive ? pulse : 1
    // A lit button only fades: draw it once into a layer and repaint just
    // that image each frame.
    layer.enabled: isActive
    onClicked: tapped()

    // Lit: white where it reads on the button's colour, else dark (the
    // greens, cyan and amber are too bright for white).
    readonly property color inkColor: isActive ? Theme.inkOn(litColor, screenWidth / 64, false) : Theme.onPrimary

    background: Rectangle {
        radius: button.width / 10
        color: button.isActive ? button.litColor : Theme.primary
        border.color: button.inkColor
        border.width: Math.max(1, button.screenWidth / 640)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "#FFFFFF"
            opacity: button.pressed ? 0.2 : 0
        }
    }
    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: button.screenWidth / 160
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: button.glyph
                color: button.inkColor
                font.family: Theme.iconFamily
                font.pixelSize: button.screenWidth / 14
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: button.title
                color: button.inkColor
                font.pixelSize: button.screenWidth / 64
                font.weight: Font.DemiBold
            }
        }
    }
}
