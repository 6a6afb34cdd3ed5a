/*
 * Hands the parent to QObject, which deletes this state with it.
 */
#include "MeasuringWeightDialogState.h"

MeasuringWeightDialogState::MeasuringWeightDialogState(QObject *parent) : QObject(parent) { }
