import QtQuick
// One of the views that share a page: it fades in over 200 ms while it is
// current and out when it is not, and its content is built only while it
// shows, so a view off screen costs nothing.
Loader {
    // Whether this view is the one to show.
    property bool current: false
    anchors.fill: parent
    opacity: current ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }
    visible: opacity > 0
    active: visible || current
}
