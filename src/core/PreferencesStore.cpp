#include "PreferencesStore.h"

#include "Diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {
const QString fileName = QStringLiteral("shared_preferences.json");
const QString asideSuffix = QStringLiteral(".corrupt");
const QString linkReason = QStringLiteral("a symbolic link, not followed");

bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

// A name is taken by a file, and by a link even when it leads nowhere.
bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
} // namespace

PreferencesStore &PreferencesStore::instance()
{
    static PreferencesStore store;
    return store;
}

PreferencesStore::PreferencesStore()
    // The program name is the running executable's, links resolved. Taken
    // once: after a package upgrade replaces the executable, the link reads
    // "... (deleted)" and no longer names a file.
    : m_programName(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                        .completeBaseName())
{
}

QString PreferencesStore::filePath()
{
    const PreferencesStore &store = instance();
    return store.m_loaded ? store.m_path : store.locate();
}

QString PreferencesStore::locate() const
{
    if (m_programName.isEmpty())
        return QString();

    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return QString();
        dataHome = home + QStringLiteral("/.local/share");
    }
    return QDir(dataHome).filePath(m_programName + QLatin1Char('/') + fileName);
}

const PreferenceMap &PreferencesStore::readAll()
{
    ensureLoaded();
    return m_map;
}

bool PreferencesStore::writeValue(const QString &key, const QJsonValue &value)
{
    ensureLoaded();
    // Memory first: every later read in this process sees the value even
    // when the file cannot be written.
    m_map.insert(key, value);
    return save();
}

void PreferencesStore::unloadForTests()
{
    m_map = PreferenceMap();
    m_loaded = false;
    m_path.clear();
    m_fileLocked = false;
}

void PreferencesStore::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_map = PreferenceMap();

    // Every save goes to the place found here.
    m_path = locate();
    const QString &path = m_path;
    if (path.isEmpty())
        return;
    removeLeftoverTemporaries(path);
    // Through a link the store would read, and later rewrite, some other
    // file, or create one wherever a dangling link points.
    if (isLink(path)) {
        m_fileLocked = !setAside(path, linkReason);
        return;
    }
    if (!QFileInfo::exists(path))
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_fileLocked = !setAside(path, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty())
        return;

    if (auto loaded = PreferenceMap::fromJson(bytes)) {
        m_map = *loaded;
        return;
    }
    // A damaged file would otherwise block the schedule for good; keep it
    // for inspection and start afresh.
    m_fileLocked = !setAside(path, QStringLiteral("not a JSON object"));
}

void PreferencesStore::removeLeftoverTemporaries(const QString &path)
{
    // QSaveFile writes <file>.XXXXXX (six letters) next to the file; a
    // process killed in the middle of a save leaves it behind. Anything
    // else of a similar name is not ours to remove.
    static const QRegularExpression ours(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(fileName) + QStringLiteral("\\.[A-Za-z]{6}")));
    const QFileInfoList entries = QFileInfo(path).absoluteDir().entryInfoList(
        {fileName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!ours.match(entry.fileName()).hasMatch() || entry.isSymLink() || !entry.isFile())
            continue;
        if (QFile::remove(entry.filePath()))
            diagnostic(QStringLiteral("Removed a preferences file left by an interrupted save: %1")
                           .arg(entry.filePath()));
    }
}

bool PreferencesStore::setAside(const QString &path, const QString &reason)
{
    // Never replace an earlier aside copy: take the first free name.
    QString aside = path + asideSuffix;
    for (int n = 1; isTaken(aside); ++n)
        aside = path + asideSuffix + QLatin1Char('.') + QString::number(n);

    // QFile::rename looks through a link and refuses a dangling one; the
    // link itself is what has to move.
    const bool moved = isLink(path)
        ? std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0
        : QFile::rename(path, aside);
    if (moved) {
        diagnostic(QStringLiteral("Preferences file unreadable (%1), kept aside as %2")
                       .arg(reason, aside));
        return true;
    }
    diagnostic(QStringLiteral("Preferences file unreadable (%1) and could not be kept aside: %2")
                   .arg(reason, path));
    return false;
}

bool PreferencesStore::save()
{
    const QString &path = m_path;
    if (path.isEmpty()) {
        diagnostic(QStringLiteral("Unable to determine where to write preferences."));
        return false;
    }
    const auto fail = [](const QString &error) {
        diagnostic(QStringLiteral("Error saving preferences to disk: ") + error);
        return false;
    };
    const auto locked = [&] {
        return fail(QStringLiteral("%1 is unreadable and is left untouched").arg(path));
    };
    if (m_fileLocked)
        return locked();
    // QSaveFile would write through a link made since the file was loaded.
    if (isLink(path) && !setAside(path, linkReason)) {
        m_fileLocked = true;
        return locked();
    }

    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory))
        return fail(QStringLiteral("Cannot create directory %1").arg(directory));

    // Write a sibling temporary file and rename it over the old one, so a
    // power cut leaves either the old or the new file, never half of one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = m_map.toCompactJson();
    // QSaveFile keeps the bytes in its buffer, and commit() renames the
    // temporary file over the good one even when writing them out fails
    // (disk full). Write and sync them here, while the save can still be
    // cancelled and the old file kept.
    QString error;
    if (file.write(bytes) != bytes.size() || !file.flush())
        error = file.errorString();
    else if (::fsync(file.handle()) != 0 && errno != EINVAL) // EINVAL: cannot sync, nothing lost
        error = qt_error_string(errno);
    if (!error.isEmpty()) {
        file.cancelWriting();
        return fail(error);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
