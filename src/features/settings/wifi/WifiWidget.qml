import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvek.Theme
import Orvek.Controls
import Orvek.Settings.Wifi
// The Wi-Fi page: "Wireless unavailable!", the lists of available and saved
// networks, or the connected panel. The views cross-fade in 200 ms; each is
// built only while it shows. The password sheet and the forget confirmation
// open when the state asks for them.
Item {
    id: page
    objectName: "wifiWidget"
    readonly property alias wifiState: wifiState

    WifiWidgetState { id: wifiState }

    // The open password sheets by request, so a withdrawn request's sheet
    // can be closed without answering it.
    property var openSheets: ({})
    function keepSheet(request, sheet) {
        // No sheet: as if it had been closed, so the list is not left disabled.
        if (!sheet) {
            wifiState.passwordSheetClosed(request)
            return
        }
        openSheets[request] = sheet
    }
    function takeSheet(request) {
        const sheet = openSheets[request] || null
        delete openSheets[request]
        return sheet
    }
    function sheetClosed(request) {
        if (takeSheet(request))
            wifiState.passwordSheetClosed(request)
    }

    Connections {
        target: wifiState
        function onPasswordRequested(request, ssid, reEnter, keyManagement) {
            page.keepSheet(request, WifiDialogs.wifiPassBottomSheet(page, ssid,
                                                      () => page.sheetClosed(request),
                                                      (text, sheet) => {
                                                          page.takeSheet(request)
                                                          sheet.close()
                                                          wifiState.submitPassword(request, text)
                                                      },
                                                      reEnter, keyManagement))
        }
        function onHiddenNetworkRequested(request, secured, keyManagement) {
            page.keepSheet(request, WifiDialogs.hiddenNetworkSheet(page, secured,
                                                      () => page.sheetClosed(request),
                                                      (name, passphrase, sheet) => {
                                                          page.takeSheet(request)
                                                          sheet.close()
                                                          wifiState.submitHiddenNetwork(request, name, passphrase)
                                                      }, keyManagement))
        }
        // NetworkManager stopped asking: the sheet goes without an answer.
        function onPasswordRequestWithdrawn(request) {
            const sheet = page.takeSheet(request)
            if (sheet)
                sheet.close()
        }
        function onForgetConfirmationRequested(ssid, shownSsid) {
            Dialogs.showAlertDialog(page, "Remove " + shownSsid, "Are you sure you want to forget " + shownSsid,
                                    [{ label: "Forget", objectName: "forgetButton", fontSize: 19, fontWeight: 400,
                                       onPressed: d => {
                                           wifiState.confirmForget(ssid)
                                           d.close()
                                       } }],
                                    () => wifiState.forgetDialogClosed())
        }
        function onMessageChanged() {
            if (wifiState.message !== "") {
                messageBar.active = true
                messageBar.item.show(wifiState.message)
            } else if (messageBar.item) {
                messageBar.item.hide()
            }
        }
    }

    CrossFadeView {
        id: unavailableView
        objectName: "unavailableView"
        current: wifiState.view === WifiWidgetState.Unavailable
        sourceComponent: Item {
            Text {
                objectName: "unavailableText"
                anchors.centerIn: parent
                // The page's width, in two lines if need be.
                width: parent.width
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: "Wireless unavailable!"
                // A grey that reads on the window (5:1; #626262 had 2.2:1).
                color: "#9E9E9E"
                font.pixelSize: 28
                font.weight: 600
            }
        }
    }

    CrossFadeView {
        id: listsView
        objectName: "listsView"
        current: wifiState.view === WifiWidgetState.Lists
        sourceComponent: wifiMenuList
    }

    CrossFadeView {
        id: pairedView
        objectName: "pairedView"
        current: wifiState.view === WifiWidgetState.Paired
        sourceComponent: pairedWifi
    }

    // The transient message along the bottom edge (connection errors), made
    // when the first one comes; the state says how long it stays.
    Loader {
        id: messageBar
        objectName: "wifiMessage"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        z: 10
        active: false
        sourceComponent: MessageBar {
            radius: 6
            // A long error name breaks where it must rather than run off the bar.
            wrapMode: Text.Wrap
        }
    }

    Component {
        id: wifiMenuList
        ColumnLayout {
            spacing: 16

            // The sliding selector: a white thumb on a light grey track.
            Rectangle {
                id: track
                objectName: "listSelector"
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: 56
                radius: 10
                color: "#E0E0E0"
                Rectangle {
                    objectName: "selectorThumb"
                    y: 4
                    width: track.width / 2 - 8
                    height: track.height - 8
                    x: wifiState.selectedList === 0 ? 4 : track.width / 2 + 4
                    Behavior on x { enabled: track.visible; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                    radius: 8
                    color: "#FFFFFF"
                }
                Row {
                    anchors.fill: parent
                    Repeater {
                        model: ["Available", "Saved"]
                        AbstractButton {
                            required property string modelData
                            required property int index
                            objectName: "segment" + modelData
                            width: track.width / 2
                            height: track.height
                            onClicked: wifiState.selectedList = index
                            contentItem: Text {
                                text: modelData
                                color: "#000000"
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 22
                                font.weight: 500
                            }
                            background: null
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                CrossFadeView {
                    objectName: "availableLoading"
                    current: wifiState.selectedList === 0 && !wifiState.hasAvailable
                    sourceComponent: LoadingItems { }
                }
                CrossFadeView {
                    objectName: "availableView"
                    current: wifiState.selectedList === 0 && wifiState.hasAvailable
                    sourceComponent: availableWifiList
                }
                CrossFadeView {
                    objectName: "noSavedView"
                    current: wifiState.selectedList === 1 && wifiState.savedNetworks.length === 0
                    sourceComponent: Item {
                        Text {
                            objectName: "noSavedText"
                            anchors.centerIn: parent
                            text: "No saved networks"
                            color: "#9E9E9E"
                            font.pixelSize: 24
                        }
                    }
                }
                CrossFadeView {
                    objectName: "savedView"
                    current: wifiState.selectedList === 1 && wifiState.savedNetworks.length > 0
                    sourceComponent: savedWifiList
                }
            }
        }
    }

    Component {
        id: availableWifiList
        ListView {
            objectName: "availableList"
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: wifiState.available
            delegate: ListItemData {
                required property string label
                required property string shownLabel
                required property bool secured
                required property bool spinning
                required property int index
                objectName: "availableRow" + index
                width: ListView.view.width
                title: shownLabel
                // An SSID: both ends tell networks apart.
                titleElide: Text.ElideMiddle
                fontWeight: 400
                value: spinning ? null : ({ symbol: secured ? wifiState.lockGlyph : wifiState.signalGlyph })
                // The network under the finger when it went down: a scan
                // that changes this row during the tap hands over nothing.
                property string labelAtPress
                onPressed: labelAtPress = label
                pressAction: wifiState.connecting ? null : () => wifiState.tapAvailable(index, labelAtPress)
            }
        }
    }

    // Full-strength Wi-Fi with a padlock (signal_wifi_4_bar_lock).

    Component {
        id: savedWifiList
        ListView {
            objectName: "savedList"
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: wifiState.savedNetworks
            delegate: ListItemData {
                required property string modelData
                required property int index
                objectName: "savedRow" + index
                width: ListView.view.width
                title: wifiState.savedNetworkTitles[index] ?? ""
                titleElide: Text.ElideMiddle
                fontWeight: 400
                value: ({ symbol: wifiState.binGlyph })
                pressAction: wifiState.forgetting ? null : () => wifiState.forgetNetwork(modelData)
            }
        }
    }

    Component {
        id: pairedWifi
        ColumnLayout {
            id: paired
            // Kept while the view fades out after the connection went.
            property var info
            Component.onCompleted: info = wifiState.pairedNetwork
            Connections {
                target: wifiState
                function onPairedNetworkChanged() {
                    if (wifiState.pairedNetwork)
                        paired.info = wifiState.pairedNetwork
                }
            }
            spacing: 16

            Rectangle {
                id: card
                objectName: "pairedCard"
                // Room at each side for the bin, so the content stays centred.
                readonly property real sideRoom: 56
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                // As wide as its content but never wider than the page: a
                // long SSID is elided in the middle instead.
                Layout.preferredWidth: Math.min(wifiIcon.implicitWidth + cardRow.spacing + pairedSsid.implicitWidth
                                                + 2 * sideRoom, paired.width)
                implicitHeight: cardRow.implicitHeight + 40
                color: "#EAEAEA"
                radius: 12
                Row {
                    id: cardRow
                    anchors.centerIn: parent
                    spacing: 12
                    Text {
                        id: wifiIcon
                        anchors.verticalCenter: parent.verticalCenter
                        text: wifiState.wifiGlyph
                        color: "#626262"
                        font.family: Theme.iconFamily
                        font.pixelSize: 40
                    }
                    Text {
                        id: pairedSsid
                        objectName: "pairedSsid"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth,
                                        Math.max(0, card.width - 2 * card.sideRoom - wifiIcon.width - cardRow.spacing))
                        elide: Text.ElideMiddle
                        text: paired.info ? paired.info.shownSsid : ""
                        textFormat: Text.PlainText
                        color: "#626262"
                        font.pixelSize: 28
                        font.weight: 600
                    }
                }
                Loader {
                    anchors { top: parent.top; right: parent.right; margins: 4 }
                    sourceComponent: wifiState.forgetting ? forgetSpinner : forgetButton
                }
                Component {
                    id: forgetSpinner
                    SizedLoader { objectName: "forgetSpinner"; boxHeight: 20; boxWidth: 20; color: "#626262" }
                }
                Component {
                    id: forgetButton
                    AbstractButton {
                        objectName: "forgetNetworkButton"
                        readonly property string toolTipText: "Forget Network"
                        // A finger's width: the smallest target the page offers.
                        implicitWidth: 48
                        implicitHeight: 48
                        onClicked: if (paired.info) wifiState.forgetNetwork(paired.info.ssid)
                        ToolTip.visible: hovered || pressed
                        ToolTip.text: toolTipText
                        contentItem: Text {
                            text: wifiState.binGlyph
                            color: "#626262"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.family: Theme.iconFamily
                            font.pixelSize: 24
                        }
                        background: null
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
                Layout.bottomMargin: 8
                loading: wifiState.disconnecting
                pressAction: wifiState.disconnectEnabled ? () => wifiState.disconnect() : null
            }
        }
    }

    // The password sheet and the window's keyboard are slow to make the first
    // time; they are made out of sight once the page has arrived and its list
    // has come in (making them takes long frames).
    Timer {
        interval: 2500
        running: true
        onTriggered: WifiDialogs.warmUpPassSheet(page)
    }
}
