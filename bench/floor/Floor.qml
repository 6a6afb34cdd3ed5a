import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes

// Imports match the shell's; nothing from them is needed to load them.
Window {
    id: root
    required property bool pulse
    required property bool showText

    width: 1280
    height: 800
    visible: true
    color: "black"

    // Made only when asked for: even a hidden Text starts the font system.
    Loader {
        active: root.showText
        x: 40
        y: 40
        sourceComponent: Text {
            text: "12:00"
            color: "white"
            font.pixelSize: 48
        }
    }

    Rectangle {
        visible: root.pulse
        x: 560
        y: 320
        width: 160
        height: 160
        radius: 24
        color: "white"

        SequentialAnimation on opacity {
            running: root.pulse
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 0.3; duration: 1000 }
            NumberAnimation { from: 0.3; to: 1; duration: 1000 }
        }
    }
}
