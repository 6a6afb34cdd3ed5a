import QtQuick
import Orvek.Theme
import Orvek.WeighIn
import Orvek.StatusBar
// The status bar of the home screen: Wi-Fi, watch and scale. A transmitting
// scale opens the measuring dialog over whatever is on screen.
Row {
    id: bar
    objectName: "statusBar"
    property real screenHeight: 800
    property real screenWidth: 1280
    readonly property alias barState: barState
    spacing: screenHeight / 60

    StatusBarWidgetState {
        id: barState
        onMeasuringDialogRequested: {
            const dialog = WeighInDialogs.measuringWeightDialog(bar, bar.screenHeight, bar.screenWidth,
                                                         function () { barState.weighDialogClosed() })
            // Without a dialog nothing would ever close it.
            if (!dialog)
                barState.weighDialogClosed()
        }
    }

    StatusIndicator {
        objectName: "wifiIndicator"
        size: bar.screenHeight / 15
        color: barState.wifiColor
        icon: barState.wifiIcon
    }
    StatusIndicator {
        objectName: "watchIndicator"
        size: bar.screenHeight / 15
        color: barState.watchColor
        icon: Icons.watch
    }
    StatusIndicator {
        objectName: "scaleIndicator"
        size: bar.screenHeight / 15
        color: barState.scaleColor
        icon: Icons.scale
    }

    Component.onCompleted: barState.start()
}
