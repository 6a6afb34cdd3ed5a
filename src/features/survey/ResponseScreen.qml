import QtQuick
import QtQuick.Controls
import Orvek.Theme
import Orvek.Navigation
import Orvek.Controls
import Orvek.Survey
// The answer screen: the question in the accent colour, its options as a
// grid of buttons in pages of six, and "Previous" / " Next" at the bottom.
Item {
    id: screen
    objectName: "responseScreen"
    readonly property alias state: responseState
    readonly property real screenWidth: width
    readonly property real screenHeight: height
    // The protocol offer while it is shown.
    property QtObject watchDialog: null

    ResponseScreenState { id: responseState }

    Connections {
        target: responseState
        function onMessageRequested(text) {
            messageBar.show(text)
        }
        function onQuestionScreenRequested() {
            WidgetNavigator.replaceScreen(WidgetNavigator.typeUrl("Orvek.Survey", "QuestionScreen"))
        }
        function onWatchDialogRequested() {
            screen.watchDialog = Dialogs.wtachDialog(screen,
                                                     function (dialog) { responseState.protocolLater() },
                                                     function (dialog) { responseState.protocolStart() })
        }
        function onThankYouScreenRequested() {
            if (screen.watchDialog)
                screen.watchDialog.close()
            WidgetNavigator.replaceScreen(WidgetNavigator.typeUrl("Orvek.Survey", "ThankYouScreen"))
        }
        function onPageChanged() {
            optionsStack.replace(pageComponent, { start: responseState.pageStart, count: responseState.pageItemCount },
                                 screen.visible ? StackView.Transition : StackView.Immediate)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Column {
        id: body
        anchors { top: parent.top; left: parent.left; right: parent.right }
        anchors.margins: screen.screenHeight / 25
        spacing: screen.screenHeight / 30

        Row {
            spacing: screen.screenWidth / 80
            width: parent.width
            Rectangle {
                width: Math.max(4, screen.screenWidth / 200)
                height: questionText.height
                color: Theme.onSecondary
            }
            Text {
                id: questionText
                objectName: "questionText"
                width: parent.width - screen.screenWidth / 40
                text: responseState.questionText
                // The catalogue's texts are data, never markup.
                textFormat: Text.PlainText
                color: Theme.onSecondary
                font.pixelSize: screen.screenHeight / 20
                wrapMode: Text.WordWrap
            }
        }

        Item {
            id: optionsArea
            objectName: "optionsArea"
            width: parent.width
            height: screen.screenHeight * 0.4
            clip: true

            StackView {
                id: optionsStack
                objectName: "optionsStack"
                anchors.fill: parent
                readonly property real travel: width * responseState.slideDirection

                replaceEnter: Transition {
                    ParallelAnimation {
                        NumberAnimation { property: "x"; from: optionsStack.travel; to: 0; duration: 1500; easing.type: Easing.InOutQuad }
                        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 1500; easing.type: Easing.InOutQuad }
                    }
                }
                replaceExit: Transition {
                    ParallelAnimation {
                        NumberAnimation { property: "x"; from: 0; to: -optionsStack.travel; duration: 1500; easing.type: Easing.InOutQuad }
                        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 1500; easing.type: Easing.InOutQuad }
                    }
                }
                Component.onCompleted: push(pageComponent, { start: responseState.pageStart, count: responseState.pageItemCount },
                                            StackView.Immediate)
            }
        }

        Row {
            objectName: "pageArrows"
            visible: responseState.showArrows
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: screen.screenWidth / 20

            AbstractButton {
                id: leftArrow
                objectName: "leftArrow"
                enabled: !responseState.pageBusy
                implicitWidth: screen.screenHeight / 10
                implicitHeight: screen.screenHeight / 10
                contentItem: Text {
                    text: Icons.chevronLeft
                    color: responseState.leftArrowColor
                    font.family: Theme.iconFamily
                    font.pixelSize: screen.screenHeight / 12
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: responseState.pageLeft()
            }
            AbstractButton {
                id: rightArrow
                objectName: "rightArrow"
                enabled: !responseState.pageBusy
                implicitWidth: screen.screenHeight / 10
                implicitHeight: screen.screenHeight / 10
                contentItem: Text {
                    text: Icons.chevronRight
                    color: responseState.rightArrowColor
                    font.family: Theme.iconFamily
                    font.pixelSize: screen.screenHeight / 12
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: responseState.pageRight()
            }
        }
    }

    Component {
        id: pageComponent
        Item {
            id: page
            property int start: 0
            property int count: 0
            readonly property real gap: screen.screenHeight / 50
            readonly property bool tiles: responseState.emojiLayout
            readonly property real textHeight: screen.screenHeight * 0.06
            readonly property real tileHeight: tiles ? textHeight * 3 : textHeight
            readonly property real tileWidth: tiles ? Math.min(tileHeight, (width - 4 * gap) / 5)
                                                    : (width - 2 * gap) / 3

            Grid {
                objectName: "optionGrid"
                anchors.horizontalCenter: parent.horizontalCenter
                columns: responseState.columns
                spacing: page.gap

                Repeater {
                    model: responseState.options
                    ChoiceButton {
                        objectName: "choice" + model.position
                        visible: index >= page.start && index < page.start + page.count
                        label: model.label
                        emoji: model.icon
                        isSelected: model.selected
                        markColor: model.markColor
                        hasMark: model.hasMark
                        tileHeight: page.tileHeight
                        tileWidth: page.tileWidth
                        labelSize: screen.screenHeight / (page.tiles ? 38 : 34)
                        onClicked: responseState.choicePressed(model.position)
                    }
                }
            }
        }
    }

    Item {
        id: bottomBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: screen.screenHeight / 30 }
        height: previousControl.height

        SurveyControl {
            id: previousControl
            objectName: "previousControl"
            anchors.left: parent.left
            label: "Previous"
            glyph: Icons.arrowBack
            screenHeight: screen.screenHeight
            onClicked: WidgetNavigator.replaceScreen(WidgetNavigator.typeUrl("Orvek.Survey", "QuestionScreen"))
        }
        Text {
            objectName: "symptomDisplay"
            anchors.centerIn: parent
            text: responseState.symptomDisplay
            textFormat: Text.PlainText
            color: Theme.tertiary
            font.pixelSize: screen.screenHeight / 26
        }
        Item {
            id: shaker
            anchors.right: parent.right
            width: nextControl.width
            height: nextControl.height
            // One shake cycle lasts 20 s; it plays while the hint is on and
            // rests at its start otherwise.
            property real phase: 0
            readonly property real offset: Math.sin(phase * 2 * Math.PI * 60) * screen.screenHeight / 100
            NumberAnimation on phase {
                id: shake
                from: 0
                to: 1
                duration: 20000
                loops: Animation.Infinite
                running: responseState.jiggle && screen.visible
                onRunningChanged: if (!running) shaker.phase = 0
            }

            SurveyControl {
                id: nextControl
                objectName: "nextControl"
                x: shaker.offset
                label: " Next"
                glyph: Icons.arrowForward
                glyphFirst: false
                color: responseState.nextColor
                screenHeight: screen.screenHeight
                onClicked: responseState.next()
            }
        }
    }

    // Above the bottom controls, which stay in reach while it shows: on a
    // small screen the bar would cover " Next".
    Item {
        anchors { left: parent.left; right: parent.right; bottom: bottomBar.top; bottomMargin: screen.screenHeight / 60 }
        height: messageBar.height
        MessageBar {
            id: messageBar
        }
    }
}
