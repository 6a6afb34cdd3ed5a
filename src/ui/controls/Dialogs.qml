pragma Singleton
import QtQuick
import Orvek.Navigation

// The shared dialogs, and open() for any other dialog, named through its
// module (WidgetNavigator.typeUrl). Each returns the dialog it opened.
// Actions receive the dialog, so they can close it; onClosed runs exactly
// once, after the dialog has left the screen, whatever closed it.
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
        return open(WidgetNavigator.typeUrl("Orvek.Controls", "AlertDialog"), context,
                    { title: title, content: content, actions: actions || [], onClosedAction: onClosed || null })
    }

    function showBetterAlertDialog(context, title, text, onContinue, onClosed, icon) {
        return open(WidgetNavigator.typeUrl("Orvek.Controls", "BetterAlertDialog"), context,
                    { title: title, text: text, onContinue: onContinue || null,
                      onClosedAction: onClosed || null, icon: icon || "" })
    }

    function wtachDialog(context, onLater, onStart) {
        return open(WidgetNavigator.typeUrl("Orvek.Controls", "WatchDialog"), context,
                    { onLater: onLater || null, onStart: onStart || null })
    }
}
