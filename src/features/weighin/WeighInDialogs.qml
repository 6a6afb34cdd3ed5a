pragma Singleton
import QtQuick
import Orvek.Controls
import Orvek.Navigation

// Opens the weigh-in's dialog through the shared Dialogs.
QtObject {
    // The measuring dialog over everything on screen. Its readings always
    // come from orvekConnManager's scaleData stream, which the dialog's state
    // listens to in C++. onClosed runs once, after it has closed.
    function measuringWeightDialog(context, screenHeight, screenWidth, onClosed) {
        return Dialogs.open(WidgetNavigator.typeUrl("Orvek.WeighIn", "MeasuringWeightDialog"), context,
                            { screenHeight: screenHeight, screenWidth: screenWidth,
                              onClosedAction: onClosed || null })
    }
}
