import QtQuick
import QtQuick.Controls
import Orvek.Theme
// A list row: icon and title (with an optional subtitle) at the left; at the
// right the value's text, else its symbol, or a spinner while there is no
// value. Without an action the row is disabled.
AbstractButton {
    id: row
    property string title
    // {text, symbol, color} (any may be missing; the colour is the
    // symbol's), or null while loading.
    property var value: null
    property real fontSize: 25.0
    property int fontWeight: 600
    property real rowHeight: 120.0
    property string glyph
    property string subtitle
    // How a title or subtitle too long for the row is cut: at the end for
    // names, in the middle for SSIDs and device ids, whose ends tell them
    // apart.
    property int titleElide: Text.ElideRight
    property int subtitleElide: Text.ElideRight
    // The press action; null disables the row.
    property var pressAction: null
    // Whether a row without action shows the disabled look. A row that is
    // only there to be read (a status, a version) keeps full strength: faded,
    // its grey on grey is unreadable (1.6:1).
    property bool fadeWhenDisabled: true
    readonly property real shownOpacity: enabled || !fadeWhenDisabled ? 1 : 0.6

    enabled: pressAction !== null && pressAction !== undefined
    onClicked: if (pressAction) pressAction()
    implicitHeight: rowHeight
    implicitWidth: 400
    leftPadding: 20
    rightPadding: 20

    readonly property bool hasText: value !== null && value !== undefined && value.text !== undefined && value.text !== null
    background: Rectangle {
        color: "#EAEAEA"
        opacity: row.shownOpacity
        radius: 6
        Rectangle { anchors.fill: parent; radius: parent.radius; color: "#000000"; opacity: row.pressed ? 0.1 : 0 }
    }
    contentItem: Item {
        id: content
        opacity: row.shownOpacity
        // Title and value share what the glyph and the gap between them leave.
        readonly property real room: Math.max(0, width - 16 - (leadingGlyph.visible ? leadingGlyph.width + 12 : 0))
        readonly property real titleNatural: Math.max(titleText.implicitWidth,
                                                      subtitleText.visible ? subtitleText.implicitWidth : 0)
        // What the titles may take. Beside a symbol or a spinner, a long title
        // is elided before it. Beside a text (a status row's value) the
        // title comes first, short as such titles are, leaving the value at
        // least a quarter; on a narrow row the value then shrinks to fit.
        readonly property real titleRoom: row.hasText
            ? Math.max(0, room - Math.min(valueNatural.advanceWidth + 1, room / 4))
            : Math.max(0, room - valueSlot.width)
        readonly property real valueRoom: Math.max(0, room - Math.min(titleNatural, titleRoom))
        TextMetrics {
            id: valueNatural
            font.pixelSize: row.fontSize * 0.8
            text: row.hasText ? row.value.text : ""
        }
        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Text {
                id: leadingGlyph
                visible: row.glyph !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: row.glyph
                color: "#626262"
                font.family: Theme.iconFamily
                font.pixelSize: row.fontSize * 1.2
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: titleText
                    objectName: "title"
                    width: Math.min(implicitWidth, content.titleRoom)
                    elide: row.titleElide
                    text: row.title
                    textFormat: Text.PlainText
                    color: "#626262"
                    font.pixelSize: row.fontSize
                    font.weight: row.fontWeight
                }
                Text {
                    id: subtitleText
                    objectName: "subtitle"
                    width: Math.min(implicitWidth, content.titleRoom)
                    elide: row.subtitleElide
                    visible: row.subtitle !== ""
                    text: row.subtitle
                    textFormat: Text.PlainText
                    color: "#626262"
                    font.pixelSize: row.fontSize * 0.55
                }
            }
        }
        Loader {
            id: valueSlot
            objectName: "valueSlot"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: row.value === null || row.value === undefined ? spinner
                             : (row.hasText ? valueText : valueSymbol)
        }
        Component {
            id: spinner
            SizedLoader { objectName: "valueSpinner"; boxHeight: 24; boxWidth: 24; color: "#626262" }
        }
        Component {
            id: valueText
            Text {
                objectName: "valueText"
                // What the title leaves; too long, it shrinks, then elides.
                width: Math.min(valueNatural.advanceWidth + 1, content.valueRoom)
                text: row.value.text
                textFormat: Text.PlainText
                color: "#626262"
                font.pixelSize: row.fontSize * 0.8
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(row.fontSize * 0.5)
                elide: Text.ElideRight
            }
        }
        Component {
            id: valueSymbol
            Text { objectName: "valueSymbol"; text: row.value.symbol || ""; color: row.value.color || "#626262"; font.family: Theme.iconFamily; font.pixelSize: row.fontSize }
        }
    }
}
