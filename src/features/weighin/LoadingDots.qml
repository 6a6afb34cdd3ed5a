import QtQuick

// loadingDots(count, color, screenHeight): a centred row of small filled
// circles; the first `count` in `color`, the rest light grey.
Item {
    id: dots
    objectName: "loadingDots"
    property int count: 0
    property color color: "#FF8A00"
    property real screenHeight: 800
    property int dotCount: 5
    readonly property real dotSize: screenHeight / 40

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: dots.dotSize / 2
        Repeater {
            model: dots.dotCount
            Rectangle {
                required property int index
                objectName: "dot" + index
                width: dots.dotSize
                height: dots.dotSize
                radius: dots.dotSize / 2
                color: index < dots.count ? dots.color : "#C4C4C4"
            }
        }
    }
}
