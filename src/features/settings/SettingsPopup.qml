import QtQuick
import QtQuick.Controls
import Orvek.Theme
// The settings window: a box of the given size, shrunk to fit the screen,
// holding a page switcher that starts at the hub. A tap outside closes it.
Dialog {
    id: popup
    objectName: "settingsPopup"
    property real boxWidth: 400
    property real boxHeight: 800

    anchors.centerIn: Overlay.overlay
    readonly property Item screen: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 24
    // Pages need this much for a label and its value side by side; a
    // third of a small screen (240 px of 800) would cut them.
    readonly property real minimumBoxWidth: 320
    // Keep the standard dialog's distance from the screen's edges.
    width: Math.min(Math.max(boxWidth, minimumBoxWidth) + leftPadding + rightPadding,
                    screen ? screen.width - 80 : boxWidth)
    height: Math.min(boxHeight + topPadding + bottomPadding, screen ? screen.height - 48 : boxHeight)
    background: Rectangle {
        color: Theme.background
        radius: 24
    }

    contentItem: SwitcherWidget {
        objectName: "switcher"
        viewHeight: popup.screen ? popup.screen.height : popup.boxHeight
    }
}
