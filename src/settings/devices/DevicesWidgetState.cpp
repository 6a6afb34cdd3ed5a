/*
 * Passes the parent to QObject, which deletes this object with it.
 */
#include "DevicesWidgetState.h"

DevicesWidgetState::DevicesWidgetState(QObject *parent) : QObject(parent) { }
