import QtQuick
import Orvek

// The settings hub: the frame with heading "Settings" and no page.
SettingsWidget {
    heading: "Settings"
}
