import QtQuick
import QtQuick.Controls.Basic
import Orvek.Theme
// The "Watch Monitoring" strip: the protocol's state and, while it runs,
// the countdown box.
AbstractButton {
    id: strip
    property real screenHeight: 800
    property QtObject flags
    property string countdownText
    property real pulse: 1
    signal tapped()
    onClicked: tapped()

    readonly property bool running: flags ? flags.isProtocolRunning : false
    readonly property bool pending: flags ? flags.isProtocolPending : false

    padding: screenHeight / 100
    background: Rectangle {
        color: "#FFFFFF"
        opacity: strip.pressed ? 0.1 : 0
        radius: 6
    }
    contentItem: Row {
        spacing: strip.screenHeight / 50
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "stripLabel"
                text: "Watch Monitoring"
                // Inactive in a grey that reads on the background (5:1).
                color: strip.running ? Theme.onBackground : (strip.pending ? "#F5B100" : "#9E9E9E")
                font.pixelSize: strip.screenHeight / 30
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "stripStatus"
                text: strip.pending ? "Tap to start" : (strip.running ? "Active" : "Inactive")
                color: strip.pending ? "#F5B100" : (strip.running ? "#6CD402" : "#9E9E9E")
                opacity: strip.pending ? strip.pulse : 1
                font.pixelSize: strip.screenHeight / 36
            }
        }
        Rectangle {
            objectName: "countdownBox"
            visible: strip.running
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? Math.max(countdown.implicitWidth + strip.screenHeight / 25, strip.screenHeight / 10) : 0
            height: strip.screenHeight / 16
            radius: height / 4
            color: "#6CD402"
            // Made only while shown: even a hidden text loads its font.
            Loader {
                id: countdown
                anchors.centerIn: parent
                active: strip.running
                sourceComponent: Text {
                    objectName: "countdownText"
                    text: strip.countdownText
                    color: Theme.inkOn("#6CD402", font.pixelSize, font.bold)
                    font.bold: true
                    font.pixelSize: strip.screenHeight / 32
                }
            }
        }
    }
}
