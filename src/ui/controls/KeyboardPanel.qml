import QtQuick
import QtQuick.VirtualKeyboard
import QtQuick.VirtualKeyboard.Settings
// The window's one on-screen keyboard (OnScreenKeyboard makes it, a
// KeyboardDock holds it while a sheet is open). Only one keyboard may exist
// per application, and making and laying one out is the slowest part of
// opening a sheet, so it is made once and kept.
InputPanel {
    id: panel
    objectName: "inputPanel"
    // The item that keeps it while no sheet holds it: the window's content.
    property Item home: null
    // The keyboard's body; the default style draws it blue-grey.
    property color bodyColor: "#1C1C1C"
    // Width over height of the keys as the style designs them: the panel is
    // as wide as fits its holder's height.
    readonly property real aspect: keyboard.style
        ? keyboard.style.keyboardDesignWidth / keyboard.style.keyboardDesignHeight : 3.2
    // Until a sheet sizes it: as a sheet holds it on most screens, in the
    // lower 45 % of the window. Laid out at no width, its bottom row would
    // keep a broken layout once shown.
    width: home ? Math.min(home.width, Math.round(home.height * 0.45) * aspect) : 0

    // The shell speaks US English; the keyboard's default is British.
    // Passphrases take no word prediction, so the keyboard types plainly
    // instead of through its dictionary-backed default input method, which
    // would look up a dictionary Debian ships for no locale and warn each time.
    Component.onCompleted: {
        VirtualKeyboardSettings.defaultInputMethodDisabled = true
        VirtualKeyboardSettings.activeLocales = ["en_US"]
        VirtualKeyboardSettings.locale = "en_US"
    }
    Binding {
        target: panel.keyboard.style
        when: panel.keyboard.style !== null
        property: "primaryColor"
        value: panel.bodyColor
    }
}
