import QtQuick
import QtQuick.Controls
import Orvek.Settings
// Shows one settings frame at a time; a new page slides in from below
// while the old one slides out downwards, in 200 ms.
Item {
    id: switcher
    // The first page: a framed page ({heading, page}) or nothing for the hub.
    property var firstPage: null
    property real viewHeight: 800
    readonly property alias currentWidget: switcherState.currentWidget
    clip: true

    SwitcherWidgetState {
        id: switcherState
        firstPage: switcher.firstPage
        onCurrentWidgetChanged: {
            if (stack.depth > 0)
                stack.replace(frame, switcher.frameProperties(currentWidget))
        }
    }

    function frameProperties(widget) {
        if (!widget)
            return { heading: "Settings", page: null, viewHeight: switcher.viewHeight }
        return { heading: widget.heading, page: widget.page, viewHeight: switcher.viewHeight }
    }

    Component {
        id: frame
        SettingsWidget { }
    }

    StackView {
        id: stack
        objectName: "switcherStack"
        anchors.fill: parent
        Component.onCompleted: push(frame, switcher.frameProperties(switcherState.currentWidget), StackView.Immediate)

        replaceEnter: Transition {
            NumberAnimation { property: "y"; from: 1.5 * stack.height; to: 0; duration: 200 }
        }
        replaceExit: Transition {
            NumberAnimation { property: "y"; from: 0; to: 1.5 * stack.height; duration: 200 }
        }
    }
}
