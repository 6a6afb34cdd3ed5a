import QtQuick
// A scrolling list of status rows that cannot be tapped: each row shows its
// symbol, its label as the title and its value text at the end.
ListView {
    id: list
    objectName: "statusList"
    // [{label, symbol, value}]
    property var rows: []
    model: rows
    clip: true
    spacing: 8
    boundsBehavior: Flickable.StopAtBounds
    delegate: ListItemData {
        required property var modelData
        required property int index
        objectName: "statusRow" + index
        width: ListView.view.width
        glyph: modelData.symbol || ""
        title: modelData.label
        value: ({ text: modelData.value })
        fadeWhenDisabled: false
        // The rows' usual type down to a 312 px list; a narrower one (a
        // settings page on an 800 px screen) scales it, so glyph, label and
        // value still share one line.
        fontSize: Math.min(25, list.width * 0.08)
    }
}
