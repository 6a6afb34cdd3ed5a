import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Orvek.Theme
import Orvek.Home
import Orvek.App
import Orvek.Navigation
// The root application: the home screen for the whole life of the process,
// with full screens pushed over it. The window is the template itself: the
// Basic style's adds only a colour, set here, and would load the style's
// helper module before the first frame.
T.ApplicationWindow {
    id: root
    objectName: "orvekShell"
    // The whole screen on every platform. Where nobody enforces the state
    // (X11 without a window manager) the screen's size, centred, covers it.
    visibility: shellState.fullScreen ? Window.FullScreen : Window.Windowed
    width: shellState.fullScreen ? Screen.width : 1280
    height: shellState.fullScreen ? Screen.height : 800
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
        initialItem: HomeScreen {
            screenWidth: root.width
            screenHeight: root.height
        }
    }

    Connections {
        target: WidgetNavigator
        function onScreenPushRequested(screen, properties) {
            navigator.push(screen, properties)
        }
        function onScreenReplaceRequested(screen, properties) {
            navigator.replace(screen, properties)
        }
        // Home at once, without the page transition: sliding the whole
        // screen repaints all of it, every text at a new sub-pixel place, in
        // each frame of the slide; shown at once it is drawn once.
        function onHomeRequested() {
            navigator.pop(null, StackView.Immediate)
        }
    }
}
