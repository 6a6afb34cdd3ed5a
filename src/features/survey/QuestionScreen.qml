import QtQuick
import QtQuick.Controls
import Orvek.Theme
import Orvek.Navigation
import Orvek.Survey
// One question alone in large type, with "Previous" and " Next".
Item {
    id: screen
    objectName: "questionScreen"
    readonly property alias state: questionState
    readonly property real screenWidth: width
    readonly property real screenHeight: height

    QuestionScreenState {
        id: questionState
        onQuestionScreenRequested: WidgetNavigator.replaceScreen(WidgetNavigator.typeUrl("Orvek.Survey", "QuestionScreen"))
        onResponseScreenRequested: WidgetNavigator.replaceScreen(WidgetNavigator.typeUrl("Orvek.Survey", "ResponseScreen"))
        onHomeRequested: WidgetNavigator.returnHome()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Text {
        id: symptomText
        objectName: "symptomText"
        anchors { top: parent.top; left: parent.left; right: parent.right; margins: screen.screenHeight / 30 }
        text: questionState.symptom
        // The catalogue's texts are data, never markup.
        textFormat: Text.PlainText
        color: Theme.tertiary
        font.pixelSize: screen.screenHeight / 24
        horizontalAlignment: Text.AlignLeft
    }

    Text {
        objectName: "questionText"
        anchors { top: symptomText.bottom; bottom: bottomRow.top; left: parent.left; right: parent.right }
        anchors.margins: screen.screenWidth / 20
        text: questionState.questionText
        textFormat: Text.PlainText
        color: Theme.onBackground
        font.pixelSize: screen.screenHeight / 12
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Item {
        id: bottomRow
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: screen.screenHeight / 30 }
        height: previousControl.height

        SurveyControl {
            id: previousControl
            objectName: "previousControl"
            anchors.left: parent.left
            label: "Previous"
            glyph: Icons.arrowBack
            screenHeight: screen.screenHeight
            onClicked: questionState.previous()
        }
        SurveyControl {
            objectName: "nextControl"
            anchors.right: parent.right
            label: " Next"
            glyph: Icons.arrowForward
            glyphFirst: false
            screenHeight: screen.screenHeight
            onClicked: questionState.next()
        }
    }
}
