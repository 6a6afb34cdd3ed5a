/*
 * Gives engine tests a fixed environment and ways to feed them assets. Sandbox redirects
 * process-wide state on construction and hands back the clock, sink and store on destruction,
 * while the reader functions supply assets from a hash or from the shipped folder.
 */
#pragma once

#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "features/survey/engine/SurveyAssets.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>
#include <ctime>
#include <memory>

namespace SurveyTest {

// A private, empty preferences store and a clock pinned at a known local
// instant, for the life of one test function.
class Sandbox
{
public:
    Sandbox()
    {
        // tzset() makes the C library pick up the new TZ, so local times here mean UTC.
        qputenv("TZ", "UTC");
        tzset();
        qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
        PreferencesStore::instance().unloadForTests();
        Clock::instance().setFixed(pinnedNow());
        setDiagnosticSink([this](const QString &line) { m_lines << line; });
    }
    ~Sandbox()
    {
        setDiagnosticSink({});
        PreferencesStore::instance().unloadForTests();
        Clock::instance().useSystemTime();
    }

    static QDateTime pinnedNow()
    {
        return QDateTime(QDate(2024, 3, 14), QTime(9, 30, 15, 250), Qt::LocalTime);
    }
    // Counts from 09:30:15.000, without the 250 ms of pinnedNow(): 30 minutes give 10:00:15.000.
    static qint64 nowPlusMinutesMs(int minutes)
    {
        return QDateTime(QDate(2024, 3, 14), QTime(9, 30, 15), Qt::LocalTime)
            .addSecs(qint64(minutes) * 60).toMSecsSinceEpoch();
    }

    const QStringList &lines() const { return m_lines; }

private:
    QTemporaryDir m_dir;
    QStringList m_lines;
};

// Serves assets from memory.
inline SurveyAssets::Reader memoryAssets(QHash<QString, QByteArray> files)
{
    // The hash is captured by value, so the reader may outlive the caller's copy.
    return [files](const QString &name) -> std::optional<QByteArray> {
        const auto it = files.constFind(name);
        if (it == files.constEnd())
            return std::nullopt;
        return *it;
    };
}

inline SurveyAssets::Reader shippedAssets()
{
    return SurveyAssets::fromDirectory(QStringLiteral(ORVEK_ASSET_DIR));
}

} // namespace SurveyTest
