pragma Singleton
import QtQuick
import Orvek.Navigation
// Lends each window's one on-screen keyboard to the sheet that needs it. The
// keyboard is a child of the window's content item, so it lives as long as
// the window: made when a sheet first asks (or ahead, by warmUp), moved
// into a KeyboardDock while that is active, hidden when it is released.
QtObject {
    readonly property url panelUrl: WidgetNavigator.typeUrl("Orvek.Controls", "KeyboardPanel")
    // A keyboard being made ahead, and the item it will belong to.
    property var incubator: null
    property Item incubatingHost: null
    // The keyboard last made or lent: while a sheet holds it, it is not
    // among its window's children.
    property Item lastPanel: null

    function hostOf(item) {
        const window = item ? item.Window.window : null
        return window ? window.contentItem : null
    }

    // The keyboard kept under `host`, or null.
    function keptPanel(host) {
        if (incubator && incubatingHost === host) {
            incubator.forceCompletion()
            incubator = null
            incubatingHost = null
        }
        if (lastPanel && lastPanel.home === host)
            return lastPanel
        const children = host.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].objectName === "inputPanel")
                return children[i]
        }
        return null
    }

    function panelFor(host) {
        const kept = keptPanel(host)
        if (kept)
            return kept
        const component = Qt.createComponent(panelUrl)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        lastPanel = component.createObject(host, { visible: false, home: host })
        return lastPanel
    }

    // The keyboard of the dock's window, moved into the dock.
    function dock(dock) {
        const host = hostOf(dock)
        if (!host)
            return
        const panel = dock.panel || panelFor(host)
        if (!panel)
            return
        // A sheet opening while the last one still slides out takes the
        // keyboard over; the other one's release then leaves it alone.
        const previous = panel.parent
        if (previous && previous !== dock && previous.panel === panel)
            previous.panel = null
        panel.parent = dock
        // Shown before it is sized: its keys are laid out only while shown.
        panel.visible = true
        panel.bodyColor = Qt.binding(() => dock.color)
        panel.width = Qt.binding(() => Math.min(dock.width, dock.height * panel.aspect))
        panel.x = Qt.binding(() => Math.round((dock.width - panel.width) / 2))
        panel.y = Qt.binding(() => Math.round((dock.height - panel.height) / 2) + (dock.settled ? 0 : 1))
        dock.panel = panel
        lastPanel = panel
    }

    // Gives the dock's keyboard back to its window, hidden. Its size stays,
    // so the next sheet of the same size finds its keys laid out.
    function release(dock) {
        const panel = dock.panel
        if (!panel)
            return
        dock.panel = null
        panel.visible = false
        panel.bodyColor = panel.bodyColor
        panel.width = panel.width
        panel.x = 0
        panel.y = 0
        panel.parent = panel.home
    }

    // Makes the window's keyboard in the background, hidden, unless it is
    // there or on its way: the first sheet then opens as fast as the next.
    function warmUp(item) {
        const host = hostOf(item)
        if (!host || incubator || keptPanel(host))
            return
        const component = Qt.createComponent(panelUrl, Component.Asynchronous)
        const incubate = function () {
            if (component.status !== Component.Ready || !host)
                return
            const made = component.incubateObject(host, { visible: false, home: host }, Qt.Asynchronous)
            const done = function (status) {
                if (status === Component.Loading)
                    return
                if (status === Component.Ready && !lastPanel)
                    lastPanel = made.object
                if (incubator === made) {
                    incubator = null
                    incubatingHost = null
                }
            }
            if (made.status !== Component.Loading) {
                done(made.status)
                return
            }
            incubatingHost = host
            incubator = made
            made.onStatusChanged = done
        }
        if (component.status === Component.Loading)
            component.statusChanged.connect(incubate)
        else
            incubate()
    }
}
