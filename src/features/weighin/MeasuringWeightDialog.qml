import QtQuick
import QtQuick.Controls
import Orvek.Theme
import Orvek.WeighIn
// The measuring dialog: the scale's latest reading with its mode heading,
// instruction, weight and unit (or the invalid-contact picture) and five
// progress dots. Over everything in the window, also the settings window and
// the survey pages. A tap outside closes it; so does its state 20 s after
// the first complete reading. onClosedAction runs once, after it has closed.
Popup {
    id: dialog
    objectName: "measuringWeightDialog"
    property real screenHeight: 800
    property real screenWidth: 1280
    property var onClosedAction: null
    readonly property alias weighState: weighState

    parent: Overlay.overlay
    z: 1000
    x: Math.round(((parent ? parent.width : screenWidth) - width) / 2)
    y: Math.round(((parent ? parent.height : screenHeight) - height) / 2)
    width: screenWidth / 2
    height: Math.min(implicitHeight, screenHeight * 0.8)
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside
    padding: 0
    // The surface tone, as every dialog: the home screen's own background
    // would not set it off from the screen behind.
    background: Rectangle { color: Theme.surface; radius: 16 }

    MeasuringWeightDialogState {
        id: weighState
        onCloseRequested: dialog.close()
    }

    contentItem: Flickable {
        id: scroller
        objectName: "measuringScroller"
        implicitHeight: content.implicitHeight
        contentHeight: content.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

        Column {
            id: content
            width: scroller.width
            bottomPadding: dialog.screenHeight / 30
            spacing: dialog.screenHeight / 40

            // Nothing to show: no reading yet, or the last one was unusable.
            Text {
                objectName: "whoopsText"
                visible: !weighState.hasReading
                width: parent.width
                topPadding: dialog.screenHeight / 30
                text: "Whoops"
                horizontalAlignment: Text.AlignHCenter
                color: Theme.onBackground
                font.pixelSize: dialog.screenHeight / 20
            }

            Rectangle {
                objectName: "headingBox"
                visible: weighState.hasReading
                width: parent.width
                height: heading.implicitHeight + dialog.screenHeight / 30
                color: weighState.color
                radius: 16
                // Square lower corners against the content.
                Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: parent.radius; color: parent.color }
                Text {
                    id: heading
                    objectName: "modeHeading"
                    anchors.centerIn: parent
                    text: weighState.heading
                    // White on the red; dark on the orange and the green,
                    // where white has only 2.4:1 and 1.9:1.
                    color: Theme.inkOn(weighState.color, font.pixelSize, font.bold)
                    font.bold: true
                    font.pixelSize: Math.max(24, dialog.screenHeight / 22)
                }
            }

            Text {
                objectName: "modeText"
                visible: weighState.hasReading && text !== ""
                width: parent.width
                leftPadding: dialog.screenWidth / 60
                rightPadding: dialog.screenWidth / 60
                text: weighState.text
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.onBackground
                // An instruction: never under 18 px, however small the screen.
                font.pixelSize: Math.max(18, dialog.screenHeight / 30)
            }

            Image {
                objectName: "invalidContactPicture"
                visible: weighState.showPicture
                anchors.horizontalCenter: parent.horizontalCenter
                height: dialog.screenHeight / 4
                fillMode: Image.PreserveAspectFit
                source: "qrc:/assets/images/invalid_contact.png"
            }

            Column {
                objectName: "weightArea"
                visible: weighState.hasReading && !weighState.showPicture
                anchors.horizontalCenter: parent.horizontalCenter
                Text {
                    objectName: "weightText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: weighState.weightText
                    // Light enough to read on the surface tone (4.9:1).
                    color: "#B0B0B0"
                    font.bold: true
                    font.pixelSize: dialog.screenHeight / 10
                }
                Text {
                    objectName: "unitText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: weighState.unitText
                    color: "#B0B0B0"
                    font.pixelSize: Math.max(18, dialog.screenHeight / 30)
                }
            }

            LoadingDots {
                visible: weighState.hasReading
                anchors.horizontalCenter: parent.horizontalCenter
                count: weighState.shownProgress
                dotCount: weighState.dotCount
                color: weighState.color
                screenHeight: dialog.screenHeight
            }
        }
    }

    onAboutToShow: weighState.start()

    onClosed: {
        weighState.dialogClosed()
        const action = onClosedAction
        onClosedAction = null
        if (action)
            action()
        destroy()
    }
}
