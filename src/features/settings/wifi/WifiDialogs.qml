pragma Singleton
import QtQuick
import Orvek.Controls
import Orvek.Navigation

// Opens the Wi-Fi page's dialog through the shared Dialogs.
QtObject {
    // The password sheet. onSubmit(text, sheet) runs on Connect and leaves
    // the sheet open for the caller to close; onClose runs once when it
    // closes without Connect. keyManagement ("wpa-psk" when not given, "sae")
    // chooses the passphrase rule.
    function wifiPassBottomSheet(context, ssid, onClose, onSubmit, reEnterPassword, keyManagement) {
        return Dialogs.open(WidgetNavigator.typeUrl("Orvek.Settings.Wifi", "WifiPassBottomSheet"), context,
                            { ssid: ssid, closeAction: onClose || null, submitAction: onSubmit || null,
                              reEnterPassword: reEnterPassword === true,
                              keyManagement: keyManagement || "wpa-psk" })
    }
    // The window's on-screen keyboard made ahead and kept, and one sheet made
    // out of sight and dropped (its types and fonts), so that the first
    // sheet opens as fast as the next ones.
    function warmUpPassSheet(context) {
        OnScreenKeyboard.warmUp(context)
        Dialogs.warmUp(WidgetNavigator.typeUrl("Orvek.Settings.Wifi", "WifiPassBottomSheet"))
    }
    // The sheet for a network that hides its name: the name first, then the
    // passphrase when `secured`. onSubmit(name, passphrase, sheet) runs on
    // Connect ("" for an open network); onClose as above.
    function hiddenNetworkSheet(context, secured, onClose, onSubmit, keyManagement) {
        return Dialogs.open(WidgetNavigator.typeUrl("Orvek.Settings.Wifi", "WifiPassBottomSheet"), context,
                            { ssid: "", asksName: true, secured: secured === true, closeAction: onClose || null,
                              keyManagement: keyManagement || "wpa-psk",
                              submitAction: (text, sheet) => onSubmit(sheet.ssid, text, sheet) })
    }
}
