#pragma once

#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <ctime>
#include <memory>

namespace ScheduleTest {

// The zone every schedule test runs in: US Eastern, so local and UTC
// differ and daylight saving exists.
inline void pinTimeZone()
{
    qputenv("TZ", "America/New_York");
    tzset();
}

inline qint64 localMs(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

inline void pinClock(qint64 ms)
{
    Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

// Sets the pinned wall clock as a bad time source or a correction would:
// no real (monotonic) time passes.
inline void setWallClock(qint64 ms)
{
    Clock::instance().setWallClock(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

// Real time passes: the wall and the monotonic clock both move on.
inline void passRealTime(qint64 ms)
{
    Clock::instance().advanceMs(ms);
}

// Lets queued timers and deferred deletions run without waiting for time
// to pass.
inline void spinEventLoop()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Collects diagnostic lines for as long as it lives.
class DiagnosticCapture
{
public:
    DiagnosticCapture()
    {
        setDiagnosticSink([this](const QString &line) { lines.append(line); });
    }
    ~DiagnosticCapture() { setDiagnosticSink({}); }
    QStringList lines;
};

// A private data home for one test case, and a store that has forgotten
// everything loaded before.
class StoreSandbox
{
public:
    StoreSandbox()
    {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        PreferencesStore::instance().unloadForTests();
    }
    ~StoreSandbox() { PreferencesStore::instance().unloadForTests(); }

    static QString programName()
    {
        return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
            .completeBaseName();
    }
    QString storeDir() const { return dir.filePath(programName()); }
    QString filePath() const { return storeDir() + QStringLiteral("/shared_preferences.json"); }

    void writeFile(const QByteArray &bytes) const
    {
        QDir().mkpath(storeDir());
        QFile file(filePath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    QByteArray readFile(const QString &path = QString()) const
    {
        QFile file(path.isEmpty() ? filePath() : path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    QTemporaryDir dir;
};

} // namespace ScheduleTest
