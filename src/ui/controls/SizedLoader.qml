import QtQuick
import QtQuick.Shapes
import Orvek.Theme
// A circular indeterminate spinner stretched into a box of the given size.
Item {
    id: box
    property real boxHeight: 24
    property real boxWidth: 24
    property color color: Theme.onSecondary
    property real strokeWidth: 4.0
    implicitHeight: boxHeight
    implicitWidth: boxWidth
    width: boxWidth
    height: boxHeight

    Shape {
        id: ring
        anchors.fill: parent
        ShapePath {
            strokeColor: box.color
            strokeWidth: box.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: box.width / 2
                centerY: box.height / 2
                radiusX: Math.max(0, box.width / 2 - box.strokeWidth / 2)
                radiusY: Math.max(0, box.height / 2 - box.strokeWidth / 2)
                startAngle: 0
                sweepAngle: 270
            }
        }
        RotationAnimation on rotation {
            running: box.visible
            loops: Animation.Infinite
            from: 0
            to: 360
            duration: 1000
        }
    }
}
