import QtQuick
import QtQuick.Controls
import Orvek.Theme
import Orvek.Navigation
import Orvek.Survey
// The end of a run: thanks, and the way home ("Finish" or 15 s).
Item {
    id: screen
    objectName: "thankYouScreen"
    readonly property alias state: thankYouState
    readonly property real screenHeight: height

    ThankYouScreenState {
        id: thankYouState
        onHomeRequested: WidgetNavigator.returnHome()
    }
    Component.onCompleted: thankYouState.shown()
    StackView.onRemoved: thankYouState.left()
    Component.onDestruction: thankYouState.left()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Column {
        anchors.centerIn: parent
        spacing: screen.screenHeight / 25

        Text {
            objectName: "thumbUp"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Icons.thumbUp
            color: Theme.onSecondary
            font.family: Theme.iconFamily
            font.pixelSize: screen.screenHeight / 5
        }
        Text {
            objectName: "thankYouText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Thank You"
            color: Theme.onBackground
            font.pixelSize: screen.screenHeight / 10
        }
        SurveyControl {
            objectName: "finishControl"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Finish"
            glyph: ""
            screenHeight: screen.screenHeight
            onClicked: thankYouState.finish()
        }
    }
}
