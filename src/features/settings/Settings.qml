import QtQuick
// The settings hub: the frame with heading "Settings" and no page.
SettingsWidget {
    heading: "Settings"
}
