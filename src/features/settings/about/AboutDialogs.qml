pragma Singleton
import QtQuick
import Orvek.Controls
import Orvek.Navigation

// Opens the About page's dialog through the shared Dialogs.
QtObject {
    // The cloud QR dialog: `text` as a QR code to scan with the companion
    // app, or a short message when there is no text. onClosed runs once,
    // after it has closed.
    function showQrDialog(context, onClosed, text) {
        return Dialogs.open(WidgetNavigator.typeUrl("Orvek.Settings.About", "QrDialog"), context,
                            { qrText: text || "", onClosedAction: onClosed || null })
    }
}
