import QtQuick
import Orvek.Controls
import Orvek.Settings.Power
// The Power page: "Reboot" and "Shutdown" as list buttons. A tap shows the
// state's notice along the bottom; the call itself is the state's business.
Item {
    id: page
    objectName: "powerWidget"
    readonly property alias powerState: powerState

    PowerWidgetState { id: powerState }

    Connections {
        target: powerState
        function onNoticeRequested(text) {
            notice.show(text)
        }
    }

    ListView {
        objectName: "powerMenu"
        anchors.fill: parent
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: powerState.menu
        delegate: ListItemButton {
            required property var modelData
            required property int index
            objectName: "powerItem" + index
            width: ListView.view.width
            glyph: modelData.icon
            label: modelData.label
            onClicked: powerState.select(index)
        }
    }

    MessageBar {
        id: notice
        objectName: "powerNotice"
    }
}
