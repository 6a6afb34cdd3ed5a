import QtQuick
import QtQuick.Layouts
import Orvek.Theme
import Orvek.Controls
import Orvek.Settings.Devices
// The pairing page of one device: the paired view, the list of devices the
// service sees, or a large spinner while neither is known. The views
// cross-fade in 200 ms; each is built only while it shows.
Item {
    id: page
    objectName: "devicesWidget"
    // A DevicesWidgetState.Device (the hub passes DeviceType as a number).
    property int deviceType: DevicesWidgetState.Scale
    readonly property alias devicesState: devicesState

    DevicesWidgetState {
        id: devicesState
        deviceType: page.deviceType
    }

    Connections {
        target: devicesState
        function onMessageChanged() {
            if (devicesState.message !== "") {
                messageBar.active = true
                messageBar.item.show(devicesState.message)
            } else if (messageBar.item) {
                messageBar.item.hide()
            }
        }
    }

    // A failed pairing or unpairing, along the bottom edge; made when the
    // first one comes, and the state says how long it stays.
    Loader {
        id: messageBar
        objectName: "devicesMessage"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        z: 10
        active: false
        sourceComponent: MessageBar {
            radius: 6
        }
    }

    CrossFadeView {
        id: loadingView
        objectName: "loadingView"
        current: devicesState.view === DevicesWidgetState.Loading
        sourceComponent: LoadingItems { }
    }

    CrossFadeView {
        id: listView
        objectName: "listView"
        current: devicesState.view === DevicesWidgetState.List
        sourceComponent: availableDeviceList
    }

    CrossFadeView {
        id: pairedView
        objectName: "pairedView"
        current: devicesState.view === DevicesWidgetState.Paired
        sourceComponent: pairedDevice
    }

    Component {
        id: availableDeviceList
        ListView {
            objectName: "deviceList"
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: devicesState.devices
            delegate: ListItemData {
                required property string deviceName
                required property string deviceId
                required property bool spinning
                required property int index
                objectName: "deviceRow" + index
                width: ListView.view.width
                title: deviceName
                subtitle: deviceId
                subtitleElide: Text.ElideMiddle
                value: spinning ? null : ({ symbol: devicesState.deviceIcon })
                pressAction: devicesState.pairing ? null : () => devicesState.connect(index)
                // The device being paired stays readable; the others fade.
                fadeWhenDisabled: !spinning
            }
        }
    }

    Component {
        id: pairedDevice
        ColumnLayout {
            id: paired
            // Kept while the view fades out after the device went.
            property var info
            Component.onCompleted: info = devicesState.pairedInfo
            Connections {
                target: devicesState
                function onPairedInfoChanged() {
                    if (devicesState.pairedInfo)
                        paired.info = devicesState.pairedInfo
                }
            }
            spacing: 16

            Rectangle {
                id: card
                objectName: "pairedCard"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                // At most the page's width; a long name elides.
                Layout.maximumWidth: paired.width
                // From the texts' own widths, not the row's, which follows the card.
                implicitWidth: cardIcon.implicitWidth + cardRow.spacing + pairedLabel.implicitWidth + 48
                implicitHeight: cardRow.implicitHeight + 24
                color: "#EAEAEA"
                radius: 12
                Row {
                    id: cardRow
                    anchors.centerIn: parent
                    spacing: 12
                    Text {
                        id: cardIcon
                        anchors.verticalCenter: parent.verticalCenter
                        text: devicesState.deviceIcon
                        color: "#626262"
                        font.family: Theme.iconFamily
                        font.pixelSize: 40
                    }
                    Text {
                        id: pairedLabel
                        objectName: "pairedLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, Math.max(0, card.width - 48 - cardIcon.width - cardRow.spacing))
                        elide: Text.ElideRight
                        text: paired.info ? paired.info.label : ""
                        textFormat: Text.PlainText
                        color: "#626262"
                        font.pixelSize: 28
                        font.weight: 600
                    }
                }
            }

            BuildStatusList {
                Layout.fillWidth: true
                Layout.fillHeight: true
                rows: paired.info ? paired.info.rows : []
            }

            ButtonWithLoading {
                objectName: "disconnectButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: paired.width
                Layout.bottomMargin: 8
                loading: devicesState.disconnecting
                // Always given, so the button can be tapped again while it spins.
                pressAction: () => devicesState.disconnect()
            }
        }
    }
}
