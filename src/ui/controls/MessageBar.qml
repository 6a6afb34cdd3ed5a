import QtQuick
// A short message along the bottom of a screen: white text, gone after
// four seconds or when swiped down. At most two lines, the second elided, so
// the bar never covers more than its band.
Rectangle {
    id: bar
    objectName: "messageBar"
    property int durationMs: 4000
    // How the text breaks into lines (Text.wrapMode).
    property int wrapMode: Text.WordWrap
    readonly property int maximumLineCount: 2
    readonly property string text: shownText.value
    readonly property bool shown: visible

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    height: Math.max(48, (label.item ? label.item.implicitHeight : 0) + 32)
    color: "#323232"
    visible: false
    z: 100

    function show(message) {
        shownText.value = message
        visible = true
        hideTimer.restart()
    }
    function hide() {
        hideTimer.stop()
        visible = false
    }

    QtObject {
        id: shownText
        property string value
    }

    // Made only while shown: even a hidden text loads its font. Only the
    // width is given: the bar's height follows the text's, not the reverse.
    Loader {
        id: label
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        active: bar.visible
        sourceComponent: Text {
            objectName: "messageText"
            text: shownText.value
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            color: "#FFFFFF"
            font.pixelSize: 20
            wrapMode: bar.wrapMode
            maximumLineCount: bar.maximumLineCount
            elide: Text.ElideRight
        }
    }

    Timer {
        id: hideTimer
        interval: bar.durationMs
        onTriggered: bar.visible = false
    }

    DragHandler {
        target: null
        xAxis.enabled: false
        onActiveChanged: if (!active && translation.y > bar.height / 3) bar.hide()
    }
}
