#pragma once

#include "PreferenceMap.h"

#include <QJsonValue>
#include <QString>

// The process-wide schedule store, mirrored whole in
// <data home>/<program name>/shared_preferences.json. Reads are served from
// memory after the first load; every write rewrites the file.
class PreferencesStore
{
public:
    static PreferencesStore &instance();

    // The in-memory map, loaded on first use.
    const PreferenceMap &readAll();
    // Sets the key in memory at once, then saves the whole map.
    // Returns whether the file was written.
    bool writeValue(const QString &key, const QJsonValue &value);

    // Where the file lives: fixed when the store loads, and before that
    // where it would load from now ("" when it cannot be determined).
    static QString filePath();

    // Tests: forget the loaded map so the next read loads the file again.
    void unloadForTests();

private:
    PreferencesStore();
    QString locate() const;
    void ensureLoaded();
    // Temporary files of saves that never finished, next to the file.
    static void removeLeftoverTemporaries(const QString &path);
    // Moves an unreadable file out of the way; false when it had to stay.
    bool setAside(const QString &path, const QString &reason);
    bool save();

    // The running executable's name, taken when the store is created.
    const QString m_programName;
    PreferenceMap m_map;
    bool m_loaded = false;
    QString m_path;
    // An unreadable file could not be moved aside: never overwrite it.
    bool m_fileLocked = false;
};
