/*
 * Test support that builds question entries as JSON and runs a SurveyController against files in a
 * temporary folder. The helpers produce the catalogue that start() writes and then loads through
 * init(). The clock, the preferences store and the diagnostic sink are shared by the whole
 * process, so keep one Fixture alive at a time.
 */
#pragma once

#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "features/survey/engine/SurveyAssets.h"
#include "features/survey/engine/SurveyController.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

namespace ScreensTest {

// Options "<prefix>0", "<prefix>1", ... as catalogue JSON.
inline QJsonArray textOptions(int count, const QString &prefix = QStringLiteral("Option "))
{
    QJsonArray options;
    for (int i = 0; i < count; ++i)
        options.append(QJsonObject { { QStringLiteral("label"), prefix + QString::number(i) } });
    return options;
}

inline QJsonObject question(const QString &text, const QJsonArray &options)
{
    return { { QStringLiteral("question"), text }, { QStringLiteral("type"), QStringLiteral("choice") },
             { QStringLiteral("options"), options } };
}

// The type stays "choice"; only the added "limits" pair sets it apart, so bounds 1 and 3 give [1,
// 3].
inline QJsonObject multiQuestion(const QString &text, const QJsonArray &options, double lower, double upper)
{
    QJsonObject q = question(text, options);
    q.insert(QStringLiteral("limits"), QJsonArray { lower, upper });
    return q;
}

// A private preferences store, a pinned clock and a catalogue written to a
// temporary folder; the controller reads its assets from there and never
// ends a run early.
class Fixture
{
public:
    Fixture()
    {
        // The variable is set before the store is unloaded, so that a later load looks in the
        // temporary folder.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
        PreferencesStore::instance().unloadForTests();
        Clock::instance().setFixed(QDateTime(QDate(2024, 3, 14), QTime(9, 30), Qt::LocalTime));
        setDiagnosticSink([this](const QString &line) { m_lines << line; });
        // The three members are present but empty: this table holds no scores.
        writeAsset(SurveyAssets::gradingName,
                   QJsonObject { { QStringLiteral("single"), QJsonObject() },
                                 { QStringLiteral("double"), QJsonObject() },
                                 { QStringLiteral("triple"), QJsonObject() } });
        controller.setAssetReader(SurveyAssets::fromDirectory(m_assets.path()));
        controller.setRandomBool([] { return false; });
    }
    ~Fixture()
    {
        // The sink captures this and appends to m_lines, so it is detached before the members are
        // destroyed.
        setDiagnosticSink({});
        PreferencesStore::instance().unloadForTests();
        Clock::instance().useSystemTime();
    }

    // Writes the catalogue and starts a regular run on its "Opening".
    bool start(const QJsonObject &catalogue)
    {
        // The catalogue must be on disk before init(). WriteOnly truncates, so a second start()
        // replaces the earlier catalogue.
        writeAsset(SurveyAssets::questionsName, catalogue);
        return controller.init(false);
    }

    const QStringList &lines() const { return m_lines; }
    QString assetDir() const { return m_assets.path(); }

    SurveyController controller;

private:
    void writeAsset(const QString &name, const QJsonObject &json)
    {
        QFile file(m_assets.path() + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(json).toJson());
    }

    QTemporaryDir m_dataHome;
    QTemporaryDir m_assets;
    QStringList m_lines;
};

} // namespace ScreensTest
