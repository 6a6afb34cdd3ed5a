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
        forget(null)
        openDialogs.push(dialog)
        dialog.closed.connect(() => forget(dialog))
        dialog.open()
        return dialog
    }

    // Drops `dialog` from the open ones, and any destroyed with its context
    // while open (they never close, and are left as null).
    function forget(dialog) {
        const kept = []
        for (let i = 0; i < openDialogs.length; ++i)
            if (openDialogs[i] && openDialogs[i] !== dialog)
                kept.push(openDialogs[i])
        openDialogs = kept
    }

    // Types already loaded or warmed.
    property var warmed: ({})

    // Makes one dialog of `url` out of sight, in the background, and drops
    // it: its modules, types and fonts are then loaded when it first opens.
    // Once per type.
    function warmUp(url) {
        const key = url.toString()
        if (warmed[key])
            return
        warmed[key] = true
        const component = Qt.createComponent(url, Component.Asynchronous)
        const incubate = function () {
            if (component.status !== Component.Ready)
                return
            const incubator = component.incubateObject(null, {}, Qt.Asynchronous)
            const drop = function (status) {
                if (status === Component.Ready)
                    incubator.object.destroy()
            }
            if (incubator.status === Component.Ready)
                drop(Component.Ready)
            else
                incubator.onStatusChanged = drop
        }
        if (component.status === Component.Loading)
            component.statusChanged.connect(incubate)
        else
            incubate()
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
