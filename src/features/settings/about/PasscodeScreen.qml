import QtQuick
import QtQuick.Controls
import Orvek.Theme
import Orvek.Settings.About
// The passcode screen over everything on screen, the settings window
// included (a popup on the window's overlay): the title, six circles filled
// as digits are typed and a keypad of twelve round keys. The sixth digit
// hands the code to enteredAction; `verdicts` answers through its
// passcodeVerdicts(accepted) signal. While wrong codes have locked it, the
// digit keys are off and the time left shows. It destroys itself once closed.
Popup {
    id: screen
    objectName: "passcodeScreen"
    // The object whose passcodeVerdicts(bool) answers each code.
    property QtObject verdicts: null
    property var enteredAction: null // (code)
    property var cancelAction: null
    readonly property alias entry: entry

    readonly property real screenHeight: height > 0 ? height : 800
    readonly property real keySize: screenHeight * 0.1

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 1280
    height: parent ? parent.height : 800
    modal: true
    dim: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.8) }

    PasscodeScreenState {
        id: entry
        onEntered: code => {
            if (screen.enteredAction)
                screen.enteredAction(code)
        }
    }

    Connections {
        target: screen.verdicts
        function onPasscodeVerdicts(accepted) {
            entry.verdict(accepted)
        }
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: screen.screenHeight * 0.05

            Text {
                objectName: "passcodeTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Enter App Passcode"
                horizontalAlignment: Text.AlignHCenter
                color: "#FFFFFF"
                font.pixelSize: screen.screenHeight * 0.04
            }

            Item {
                id: shaker
                objectName: "circles"
                anchors.horizontalCenter: parent.horizontalCenter
                width: circles.width
                height: circles.height
                Row {
                    id: circles
                    objectName: "circleRow"
                    spacing: screen.screenHeight * 0.025
                    Repeater {
                        model: entry.length
                        Rectangle {
                            required property int index
                            objectName: "circle" + index
                            readonly property bool filled: index < entry.count
                            width: screen.screenHeight * 0.03
                            height: width
                            radius: width / 2
                            color: filled ? "#FFFFFF" : "transparent"
                            border.color: "#FFFFFF"
                            border.width: 2
                        }
                    }
                }
                // Side to side for as long as the refusal lasts.
                SequentialAnimation {
                    running: entry.shaking && screen.visible
                    loops: 1
                    onRunningChanged: if (!running) circles.x = 0
                    NumberAnimation { target: circles; property: "x"; to: -screen.keySize * 0.25; duration: 50 }
                    SequentialAnimation {
                        loops: 4
                        NumberAnimation { target: circles; property: "x"; to: screen.keySize * 0.25; duration: 50 }
                        NumberAnimation { target: circles; property: "x"; to: -screen.keySize * 0.25; duration: 50 }
                    }
                    NumberAnimation { target: circles; property: "x"; to: 0; duration: 50 }
                }
            }

            // Empty but for the lock, and always there, so nothing moves when it comes.
            Text {
                objectName: "passcodeLockText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: entry.lockText
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.pixelSize: screen.screenHeight * 0.03
            }

            Grid {
                objectName: "keypad"
                anchors.horizontalCenter: parent.horizontalCenter
                columns: 3
                columnSpacing: screen.keySize * 0.4
                rowSpacing: screen.keySize * 0.2
                Repeater {
                    // Digit keys carry their digit; -1 is cancel, -2 backspace.
                    model: [1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 0, -2]
                    AbstractButton {
                        id: key
                        required property int modelData
                        readonly property bool isDigit: modelData >= 0
                        objectName: isDigit ? "key" + modelData : (modelData === -1 ? "cancelKey" : "backspaceKey")
                        width: screen.keySize
                        height: screen.keySize
                        enabled: modelData === -1 || entry.phase === PasscodeScreenState.Typing
                        opacity: entry.locked && modelData !== -1 ? 0.4 : 1
                        background: Rectangle {
                            radius: width / 2
                            color: "#FFFFFF"
                            Rectangle { anchors.fill: parent; radius: parent.radius; color: "#000000"; opacity: key.pressed ? 0.15 : 0 }
                        }
                        contentItem: Text {
                            text: key.isDigit ? String(key.modelData) : (key.modelData === -1 ? "cancel" : Icons.backspace)
                            color: "#000000"
                            font.family: key.modelData === -2 ? Theme.iconFamily : Qt.application.font.family
                            font.pixelSize: key.isDigit ? screen.keySize * 0.4 : screen.keySize * 0.25
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: {
                            if (key.isDigit)
                                entry.append(key.modelData)
                            else if (key.modelData === -2)
                                entry.backspace()
                            else if (screen.cancelAction)
                                screen.cancelAction()
                        }
                    }
                }
            }
        }
    }

    onClosed: destroy()
}
