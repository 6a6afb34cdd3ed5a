import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvek.Theme
import Orvek.Controls
import Orvek.Settings.Wifi
// The sheet that asks for a Wi-Fi passphrase, with the window's on-screen
// keyboard, over everything in the window (the settings window is itself a
// popup). A tap outside, a drag down or the close button closes it; Connect
// hands the text to the caller, which closes it. It destroys itself once
// closed; the keyboard goes back to the window, kept for the next sheet.
Drawer {
    id: sheet
    objectName: "wifiPassBottomSheet"
    property alias ssid: sheetState.ssid
    property alias reEnterPassword: sheetState.reEnterPassword
    property alias closeAction: sheetState.closeAction
    property alias submitAction: sheetState.submitAction
    property alias asksName: sheetState.asksName
    property alias secured: sheetState.secured
    property alias keyManagement: sheetState.keyManagement
    readonly property alias passwordVisible: sheetState.passwordVisible
    readonly property alias submitted: sheetState.submitted

    readonly property Item screen: Overlay.overlay
    readonly property real screenHeight: screen ? screen.height : 800

    parent: Overlay.overlay
    z: 1000
    edge: Qt.BottomEdge
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Only the caller opens it; no swipe up from the screen's edge.
    dragMargin: 0
    width: screen ? screen.width : 1280
    height: Math.min(screenHeight, card.implicitHeight + keyboardArea.height)
    padding: 0
    background: Item { }

    WifiPassBottomSheetState {
        id: sheetState
        onNameAccepted: field.clear()
    }

    contentItem: Column {
        Rectangle {
            id: card
            objectName: "card"
            width: parent.width
            implicitHeight: cardColumn.implicitHeight + 2 * cardColumn.anchors.margins
            height: implicitHeight
            color: "#FFFFFF"

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                anchors.margins: 20
                spacing: 12

                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: "Connecting to"
                    horizontalAlignment: Text.AlignHCenter
                    font.bold: true
                    font.pixelSize: 26
                    color: "#000000"
                }
                Text {
                    objectName: "ssidText"
                    Layout.fillWidth: true
                    visible: !sheetState.namingStep
                    text: sheetState.shownSsid
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    font.pixelSize: 22
                    color: "#000000"
                }
                Text {
                    objectName: "reEnterText"
                    Layout.fillWidth: true
                    visible: sheetState.reEnterPassword
                    text: "Incorrect password! Please Re-enter"
                    horizontalAlignment: Text.AlignHCenter
                    font.bold: true
                    font.pixelSize: 20
                    color: "#FF0000"
                }
                TextField {
                    id: field
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    focus: true
                    placeholderText: sheetState.namingStep ? "Network name" : "Password"
                    // 4.5:1 on the field's white (#8A8A8A had 3.5:1).
                    placeholderTextColor: "#767676"
                    color: "#000000"
                    font.pixelSize: 22
                    echoMode: sheetState.namingStep || sheetState.passwordVisible ? TextInput.Normal : TextInput.Password
                    passwordCharacter: "•"
                    // The edit menu takes the focus; its actions still need the selection.
                    persistentSelection: true
                    // Password mode sets these itself; clear text needs them too.
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                    rightPadding: eyeButton.width + 8
                    background: Rectangle {
                        implicitHeight: 56
                        color: "#FFFFFF"
                        radius: 4
                        border.width: field.activeFocus ? 2 : 1
                        border.color: field.activeFocus ? "#0EA8E2" : "#8A8A8A"
                    }
                    onPressAndHold: function (event) {
                        editMenu.popup(field, event.x, event.y)
                    }

                    AbstractButton {
                        id: eyeButton
                        objectName: "eyeButton"
                        visible: !sheetState.namingStep
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.height
                        height: parent.height
                        focusPolicy: Qt.NoFocus
                        contentItem: Text {
                            objectName: "eyeIcon"
                            text: sheetState.eyeGlyph
                            font.family: Theme.iconFamily
                            font.pixelSize: 28
                            color: "#626262"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: sheetState.togglePasswordVisible()
                    }

                    Menu {
                        id: editMenu
                        objectName: "editMenu"
                        z: sheet.z + 1
                        MenuItem {
                            objectName: "cutItem"
                            text: "Cut"
                            visible: sheetState.copyAllowed
                            height: visible ? implicitHeight : 0
                            enabled: sheetState.copyAllowed && field.selectedText.length > 0
                            onTriggered: field.cut()
                        }
                        MenuItem {
                            objectName: "copyItem"
                            text: "Copy"
                            visible: sheetState.copyAllowed
                            height: visible ? implicitHeight : 0
                            enabled: sheetState.copyAllowed && field.selectedText.length > 0
                            onTriggered: field.copy()
                        }
                        MenuItem {
                            objectName: "pasteItem"
                            text: "Paste"
                            enabled: field.canPaste
                            onTriggered: field.paste()
                        }
                        MenuItem {
                            objectName: "selectAllItem"
                            text: "Select All"
                            enabled: field.length > 0
                            onTriggered: field.selectAll()
                        }
                    }
                }
                Text {
                    objectName: "passphraseHint"
                    Layout.fillWidth: true
                    // Keeps its line while hidden, so the sheet does not jump
                    // as the text becomes acceptable.
                    opacity: connectButton.enabled ? 0 : 1
                    text: sheetState.requirement
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 18
                    color: "#626262"
                }
                SimpleButton {
                    id: connectButton
                    objectName: "connectButton"
                    Layout.fillWidth: true
                    label: sheetState.actionLabel
                    focusPolicy: Qt.NoFocus
                    enabled: {
                        // The rule follows the key management: read here, so
                        // that a change of it is seen by this binding.
                        const rule = sheetState.keyManagement
                        return sheetState.namingStep ? sheetState.acceptsName(field.text)
                                                     : sheetState.acceptsPassphrase(field.text)
                    }
                    opacity: enabled ? 1 : 0.5
                    onClicked: sheetState.confirm(field.text, sheet)
                }
            }

            AbstractButton {
                objectName: "closeButton"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                width: 48
                height: 48
                focusPolicy: Qt.NoFocus
                readonly property string toolTipText: "Close"
                ToolTip.text: toolTipText
                ToolTip.visible: hovered
                ToolTip.delay: 500
                Accessible.name: "Close"
                contentItem: Text {
                    text: sheetState.closeGlyph
                    font.family: Theme.iconFamily
                    font.pixelSize: 32
                    color: "#626262"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: sheet.close()
            }
        }

        Rectangle {
            id: keyboardArea
            objectName: "keyboardArea"
            width: parent.width
            // 45 % of the screen, or what the card leaves of a short one, so
            // the keys' bottom row stays on the screen.
            height: Math.round(Math.min(sheet.screenHeight * 0.45, sheet.screenHeight - card.implicitHeight))
            color: "#1C1C1C"

            // The window's keyboard, lent while the sheet is on screen.
            KeyboardDock {
                id: keyboardDock
                anchors.fill: parent
                active: sheet.visible
                settled: sheet.opened
                color: keyboardArea.color
            }
        }
    }

    onOpened: {
        field.forceActiveFocus()
        Qt.inputMethod.show()
    }
    onAboutToHide: sheetState.beginClose()
    onClosed: {
        Qt.inputMethod.hide()
        sheetState.finishClose()
        destroy()
    }
}
