import QtQuick
// A large spinner, centred both ways in the space it is given.
Item {
    id: loading
    objectName: "loadingItems"
    SizedLoader {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        boxHeight: 100
        boxWidth: 100
        strokeWidth: 8
    }
}
