/*
 * Passes the parent to QObject, which deletes this object with it.
 */
#include "StatusBarWidgetState.h"

StatusBarWidgetState::StatusBarWidgetState(QObject *parent) : QObject(parent) { }
