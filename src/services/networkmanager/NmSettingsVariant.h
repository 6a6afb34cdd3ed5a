#pragma once

#include "NmSettingsDict.h"

// GLib's form of the settings dictionary, as libnm takes and gives it.
typedef struct _GVariant GVariant;

// A new floating "a{sa{sv}}" with the sections and keys in the dictionary's
// order; a QByteArray becomes "ay". A value of a type D-Bus has no form for is
// left out with a warning that names its key.
GVariant *nmSettingsToVariant(const NmSettingsDict &settings);

// Reads an "a{sa{sv}}" (from nm_connection_to_dbus, or the settings of a
// GetSettings reply; its "(a{sa{sv}})" tuple is taken too). Anything else
// gives an empty dictionary. Only reads: the caller keeps its reference, so a
// floating one is still the caller's to sink or release.
NmSettingsDict nmSettingsFromVariant(GVariant *settings);
