import QtQuick
// The place of the window's on-screen keyboard in a sheet: while `active`
// the keyboard is moved here, centred and as large as the dock's height
// allows; when it goes inactive or is destroyed, the keyboard goes back to
// the window, hidden and kept for the next sheet.
Item {
    id: dock
    property bool active: false
    // The input method learns where the keys are only when the keyboard
    // itself moves, not when the sheet holding it slides in; a stale place
    // would swallow taps outside the sheet. So the keyboard moves once the
    // holder has arrived.
    property bool settled: false
    property color color: "#1C1C1C"
    // The keyboard while it is here, else null.
    property Item panel: null

    onActiveChanged: active ? OnScreenKeyboard.dock(dock) : OnScreenKeyboard.release(dock)
    Component.onCompleted: if (active) OnScreenKeyboard.dock(dock)
    Component.onDestruction: OnScreenKeyboard.release(dock)
}
