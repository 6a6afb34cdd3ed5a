import QtQuick
import QtQuick.Controls.Basic
import Orvek.Theme
import Orvek.Navigation
import Orvek.Controls
import Orvek.StatusBar
import Orvek.Home
// The home screen: clock, status, the watch-monitoring strip and the five
// task buttons. Sizes are fractions of the screen.
Item {
    id: home
    objectName: "homeScreen"

    // The shell passes the window's size, known before the first layout, so
    // no text is laid out and no font loaded at a size it never shows.
    property real screenWidth: width
    property real screenHeight: height
    readonly property alias state: homeState
    // Shared pulse of lit buttons and of "Tap to start": 0 -> 1 -> 0 each 2 s.
    property real pulse: 1

    HomeScreenState { id: homeState }

    SequentialAnimation on pulse {
        id: pulseAnimation
        running: homeState.pulsing && home.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1000 }
        NumberAnimation { from: 1; to: 0; duration: 1000 }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: header
        anchors { top: parent.top; left: parent.left; right: parent.right; margins: home.screenHeight / 40 }
        height: home.screenHeight / 4

        Row {
            id: clock
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: home.screenWidth / 80

            Rectangle {
                width: Math.max(2, home.screenWidth / 320)
                height: clockColumn.height * 0.9
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.onBackground
            }

            Column {
                id: clockColumn
                Row {
                    spacing: home.screenWidth / 160
                    Text {
                        id: timeLabel
                        objectName: "timeText"
                        text: homeState.timeText
                        color: Theme.onBackground
                        font.family: Theme.clockFamily
                        font.weight: 500
                        font.pixelSize: home.screenHeight / 7
                    }
                    Text {
                        objectName: "meridiemText"
                        text: homeState.meridiemText
                        color: "#9E9E9E"
                        font.family: Theme.meridiemFamily
                        font.weight: 500
                        font.pixelSize: home.screenHeight / 17
                        anchors.baseline: timeLabel.baseline
                    }
                }
                Text {
                    objectName: "weekdayText"
                    text: homeState.weekdayText
                    color: Theme.onBackground
                    font.family: Theme.clockFamily
                    font.weight: 400
                    font.pixelSize: home.screenHeight / 28
                }
                Text {
                    objectName: "dateText"
                    text: homeState.dateText
                    color: Theme.onBackground
                    font.family: Theme.clockFamily
                    font.weight: 300
                    font.pixelSize: home.screenHeight / 30
                }
            }
        }

        Column {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: home.screenHeight / 60

            Row {
                anchors.right: parent.right
                spacing: home.screenWidth / 80
                StatusBarWidget {
                    anchors.verticalCenter: parent.verticalCenter
                    screenHeight: home.screenHeight
                    screenWidth: home.screenWidth
                }
                IconButton {
                    objectName: "settingsButton"
                    side: home.screenHeight / 15
                    onClicked: home.settingsPopup(home.screenWidth * 0.3, home.screenHeight)
                }
            }

            WatchStrip {
                objectName: "watchStrip"
                anchors.right: parent.right
                screenHeight: home.screenHeight
                flags: homeState.flags
                countdownText: homeState.countdownText
                pulse: home.pulse
                onTapped: homeState.protocolOnTap()
            }
        }
    }

    Row {
        id: taskGrid
        objectName: "taskGrid"
        // From the screen's size, like the anchors below, not from the grid's
        // own geometry: that settles in steps, and each step would resize
        // every button and lay its title out again.
        readonly property real cell: Math.min((home.screenWidth - home.screenHeight / 20) / 5,
                                              home.screenHeight * 3 / 4 - home.screenHeight * 3 / 40)
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: home.screenHeight / 40 }

        // Five fixed buttons; each follows its own model, so nothing is
        // recreated when a flag changes.
        Repeater {
            model: 5
            MainMenuButton {
                required property int index
                readonly property var buttonModel: homeState.mainButtons[index]
                width: taskGrid.cell
                height: taskGrid.cell
                padding: taskGrid.cell * 0.06
                screenWidth: home.screenWidth
                title: buttonModel.title
                glyph: buttonModel.icon
                isActive: buttonModel.isActive
                litColor: buttonModel.color
                pulse: home.pulse
                onTapped: homeState.activate(index)
            }
        }
    }

    // The settings window is made only while open; each opening starts anew
    // at the hub.
    function settingsPopup(boxWidth, boxHeight) {
        Qt.callLater(function () {
            settingsLoader.boxWidth = boxWidth
            settingsLoader.boxHeight = boxHeight
            settingsLoader.active = true
        })
    }

    // Named through its module, not used as a type here, so the settings
    // window's views load when it first opens, not with the home screen.
    Loader {
        id: settingsLoader
        objectName: "settingsLoader"
        property real boxWidth
        property real boxHeight
        active: false
        source: WidgetNavigator.typeUrl("Orvek.Settings", "SettingsPopup")
        onLoaded: {
            item.boxWidth = Qt.binding(() => settingsLoader.boxWidth)
            item.boxHeight = Qt.binding(() => settingsLoader.boxHeight)
            item.open()
        }
    }

    // A Connections, not closed.connect(): it goes with the home screen, so
    // a window closed at teardown calls nothing that is already gone.
    Connections {
        target: settingsLoader.item
        function onClosed() {
            settingsLoader.active = false
        }
    }

    // Made when first shown, and named through its module so that even its
    // type loads only then: the bar, its timer and drag handler are not part of the first
    // screen.
    Loader {
        id: messageBar
        objectName: "messageLoader"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        z: 100
        active: false
        source: WidgetNavigator.typeUrl("Orvek.Controls", "MessageBar")
        function show(text) {
            active = true
            item.show(text)
        }
    }

    Connections {
        target: homeState
        function onSurveyUnavailable(text) {
            messageBar.show(text)
        }
        function onWeighPromptRequested() {
            Dialogs.showBetterAlertDialog(home, "Step on Scale",
                                          "Kindly step on the connected scale so we can collect your weight and composition",
                                          function (dialog) { homeState.continueWeigh(); dialog.close() }, null, Icons.scale)
        }
    }

    Connections {
        target: homeState.protocol
        function onRunningDialogRequested() {
            Dialogs.showBetterAlertDialog(home, homeState.protocol.runningTitle, homeState.protocol.runningText,
                                          function (dialog) { dialog.close() }, null, Icons.watch)
        }
        function onCompletionDialogRequested() {
            Dialogs.showBetterAlertDialog(home, homeState.protocol.completeTitle, homeState.protocol.completeText,
                                          function (dialog) { dialog.close() }, null, Icons.watch)
        }
        function onOfferDialogRequested() {
            Dialogs.wtachDialog(home,
                                function (dialog) { homeState.protocol.laterFromOffer(); dialog.close() },
                                function (dialog) { homeState.protocol.startFromOffer(); dialog.close() })
        }
    }
}
