import QtQuick
import QtQuick.Controls
import Orvek.Theme
import Orvek.Controls
import Orvek.Settings
// The settings frame: a small "Settings" label (only over a page), the
// heading, and below them the hub's menu or the page.
Item {
    id: frame
    objectName: "settingsWidget"
    property string heading
    // {source, properties} of the page, or null for the hub.
    property var page: null
    // The whole screen's height: the fonts follow it, not the window's size.
    property real viewHeight: 800
    readonly property alias frameState: frameState

    SettingsWidgetState {
        id: frameState
        heading: frame.heading
        page: frame.page
    }

    Column {
        id: titles
        anchors { top: parent.top; left: parent.left; right: parent.right }
        Text {
            objectName: "settingsLabel"
            text: "Settings"
            // Hidden, it keeps its space so the heading stays put.
            opacity: frameState.showSettingsLabel ? 0.7 : 0
            color: Theme.onBackground
            font.pixelSize: frame.viewHeight * 0.03
            font.weight: 600
        }
        // The heading, centred, with a page's way back to the hub beside it.
        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, backButton.height)
            AbstractButton {
                id: backButton
                objectName: "backButton"
                visible: frameState.showSettingsLabel
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                // A finger's width at least.
                width: Math.max(48, frame.viewHeight * 0.07)
                height: width
                Accessible.name: "Back"
                onClicked: frameState.back()
                background: Rectangle {
                    radius: width / 2
                    color: Theme.onBackground
                    opacity: backButton.pressed ? 0.15 : 0
                }
                contentItem: Text {
                    text: Icons.arrowBack
                    color: Theme.onBackground
                    font.family: Theme.iconFamily
                    font.pixelSize: backButton.width * 0.6
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Text {
                id: heading
                objectName: "settingsHeading"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                // Room for the arrow on both sides keeps the heading centred.
                leftPadding: backButton.visible ? backButton.width + 4 : 0
                rightPadding: leftPadding
                horizontalAlignment: Text.AlignHCenter
                text: frameState.displayedHeading
                color: Theme.onBackground
                font.pixelSize: frame.viewHeight * 0.07
                font.weight: 600
                // A narrow window makes a long heading smaller, not cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 24
                elide: Text.ElideRight
            }
        }
    }

    Loader {
        id: body
        objectName: "settingsBody"
        anchors { top: titles.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; topMargin: 8 }
        sourceComponent: frameState.showSettingsLabel ? null : menuList
        Component.onCompleted: {
            if (frameState.showSettingsLabel && frame.page && frame.page.source && frame.page.source.toString() !== "")
                setSource(frame.page.source, frame.page.properties)
        }
    }

    Component {
        id: menuList
        ListView {
            objectName: "settingsMenu"
            clip: true
            spacing: 8
            model: frameState.menu
            delegate: ListItemButton {
                required property var modelData
                required property int index
                objectName: "menuItem" + index
                width: ListView.view.width
                glyph: modelData.icon
                label: modelData.label
                onClicked: frameState.select(index)
            }
        }
    }
}
