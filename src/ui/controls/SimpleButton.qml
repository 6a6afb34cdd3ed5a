import QtQuick
import QtQuick.Controls

// Light grey button with a dark grey label.
AbstractButton {
    id: button
    property string label
    property real fontSize: 21.0
    property int fontWeight: 600
    text: label
    padding: 12
    implicitWidth: Math.max(88, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

    background: Rectangle {
        color: "#EAEAEA"
        radius: 6
        Rectangle { anchors.fill: parent; radius: parent.radius; color: "#000000"; opacity: button.pressed ? 0.1 : 0 }
    }
    contentItem: Text {
        text: button.label
        // Callers build labels from outside text (an SSID): never markup.
        textFormat: Text.PlainText
        color: "#626262"
        font.pixelSize: button.fontSize
        font.weight: button.fontWeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
