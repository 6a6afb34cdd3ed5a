import QtQuick
import QtQuick.Controls
import Orvek

// The root application: the home screen for the whole life of the process,
// with full screens pushed over it.
ApplicationWindow {
    id: root
    objectName: "orvekShell"
    width: 1280
    height: 800
    visible: true
    title: shellState.title
    color: Theme.background
    palette.window: Theme.background
    palette.windowText: Theme.onBackground
    palette.text: Theme.onBackground
    palette.base: Theme.surface
    palette.button: Theme.primary
    palette.buttonText: Theme.onBackground
    palette.highlight: Theme.onSecondary

    OrvekShellState { id: shellState }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: HomeScreen { }
    }

    Connections {
        target: WidgetNavigator
        function onScreenPushRequested(screen, properties) {
            navigator.push(screen, properties)
        }
        function onScreenReplaceRequested(screen, properties) {
            navigator.replace(screen, properties)
        }
        function onHomeRequested() {
            navigator.pop(null)
        }
    }
}
