pragma Singleton
import QtQuick

// The shared dialogs. Each returns the dialog it opened. Actions receive the
// dialog, so they can close it; onClosed runs exactly once, after the dialog
// has left the screen, whatever closed it.
QtObject {
    // The dialogs on screen now, oldest first.
    property list<QtObject> openDialogs

    function open(url, context, properties) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        const dialog = component.createObject(context, properties)
        openDialogs.push(dialog)
        dialog.closed.connect(function () {
            const kept = []
            for (let i = 0; i < openDialogs.length; ++i)
                if (openDialogs[i] !== dialog)
                    kept.push(openDialogs[i])
            openDialogs = kept
        })
        dialog.open()
        return dialog
    }

    function showAlertDialog(context, title, content, actions, onClosed) {
        return open(Qt.resolvedUrl("AlertDialog.qml"), context,
                    { title: title, content: content, actions: actions || [], onClosedAction: onClosed || null })
    }

    function showBetterAlertDialog(context, title, text, onContinue, onClosed, icon) {
        return open(Qt.resolvedUrl("BetterAlertDialog.qml"), context,
                    { title: title, text: text, onContinue: onContinue || null,
                      onClosedAction: onClosed || null, icon: icon || "" })
    }

    function wtachDialog(context, onLater, onStart) {
        return open(Qt.resolvedUrl("WatchDialog.qml"), context,
                    { onLater: onLater || null, onStart: onStart || null })
    }

    // The weigh-in's measuring dialog over everything on screen. Its readings
    // always come from orvekConnManager's scaleData stream, which the dialog's
    // state listens to in C++. onClosed runs once, after it has closed.
    function measuringWeightDialog(context, screenHeight, screenWidth, onClosed) {
        return open(Qt.resolvedUrl("../weighin/MeasuringWeightDialog.qml"), context,
                    { screenHeight: screenHeight, screenWidth: screenWidth,
                      onClosedAction: onClosed || null })
    }

    // The cloud QR dialog: `text` as a QR code to scan with the companion
    // app, or a short message when there is no text. onClosed runs once,
    // after it has closed.
    function showQrDialog(context, onClosed, text) {
        return open(Qt.resolvedUrl("QrDialog.qml"), context,
                    { qrText: text || "", onClosedAction: onClosed || null })
    }

    // The Wi-Fi password sheet. onSubmit(text, sheet) runs on Connect and
    // leaves the sheet open for the caller to close; onClose runs once when
    // it closes without Connect.
    function wifiPassBottomSheet(context, ssid, onClose, onSubmit, reEnterPassword) {
        return open(Qt.resolvedUrl("WifiPassBottomSheet.qml"), context,
                    { ssid: ssid, closeAction: onClose || null, submitAction: onSubmit || null,
                      reEnterPassword: reEnterPassword === true })
    }
}
