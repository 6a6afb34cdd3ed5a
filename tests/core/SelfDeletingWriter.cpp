// Plays the shell across a package upgrade: the store is created at
// start-up, the executable is then deleted, and only then is the schedule
// saved. Exit status 0 when both saves report success.

#include "core/PreferencesStore.h"
#include "schedule/PreferenceKeys.h"

#include <QFile>
#include <QFileInfo>

int main()
{
    PreferencesStore &store = PreferencesStore::instance();

    const QString self = QStringLiteral("/proc/self/exe");
    const QString executable = QFileInfo(self).canonicalFilePath();
    if (executable.isEmpty() || !QFile::remove(executable))
        return 3;
    // The link must no longer name a file, or nothing is being tested.
    if (!QFileInfo(self).canonicalFilePath().isEmpty())
        return 4;

    const bool first = store.writeValue(PreferenceKeys::surveyAt, qint64(1));
    const bool second = store.writeValue(PreferenceKeys::protocolTill, qint64(-1));
    return first && second ? 0 : 1;
}
