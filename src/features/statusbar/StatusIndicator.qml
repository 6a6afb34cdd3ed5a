import QtQuick
import Orvek.Theme
// One indicator of the status bar: a disc in the state's colour with a white
// symbol at half its size (dark on the green and the amber, where white
// would not stand out).
Rectangle {
    id: indicator
    property real size: 48
    property string icon
    width: size
    height: size
    radius: size / 2

    Text {
        objectName: "indicatorIcon"
        anchors.centerIn: parent
        text: indicator.icon
        color: Theme.iconInkOn(indicator.color)
        font.family: Theme.iconFamily
        font.pixelSize: indicator.size / 2
    }
}
