#include "core/PreferencesStore.h"
#include "schedule/PreferenceKeys.h"
#include "support/ScheduleTestSupport.h"

#include <QJsonArray>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace ScheduleTest;

namespace {

// A disk that fills up after `bytes` bytes of any file, for as long as it
// lives. Writing past the limit fails with EFBIG instead of raising SIGXFSZ.
// Only the soft limit is lowered, so it can be raised back.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &m_savedAction);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        sigaction(SIGXFSZ, &m_savedAction, nullptr);
    }
    bool isActive() const { return m_active; }

private:
    rlimit m_saved = {};
    struct sigaction m_savedAction = {};
    bool m_active = false;
};

// A stored file of about `bytes` bytes: a few dates and a long symptom list.
QByteArray storedFile(int bytes)
{
    QJsonArray symptoms;
    QByteArray json;
    for (int i = 0; json.size() < bytes; ++i) {
        symptoms.append(QStringLiteral("Symptom %1").arg(i));
        PreferenceMap map;
        map.insert(PreferenceKeys::surveyAt, qint64(1718467200000));
        map.insert(PreferenceKeys::crucialSymptoms, symptoms);
        map.insert(PreferenceKeys::protocolTill, qint64(-1));
        json = map.toCompactJson();
    }
    return json;
}

} // namespace

class TestFailedWrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_sandbox = std::make_unique<StoreSandbox>(); }
    void cleanup() { m_sandbox.reset(); }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("room"); // bytes any file may grow to

        QTest::newRow("disk full") << storedFile(100) << 0;
        // The new file no longer fits: the write stops part way through.
        QTest::newRow("room for part of it") << storedFile(12800) << 8192;
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, room);
        m_sandbox->writeFile(stored);
        auto &store = PreferencesStore::instance();
        QCOMPARE(store.readAll().intValue(PreferenceKeys::surveyAt, 0), std::optional<qint64>(1718467200000));
        QVERIFY(stored.size() > room);

        DiagnosticCapture log;
        bool written = true;
        bool limited = false;
        {
            FileSizeLimit limit(room);
            limited = limit.isActive();
            written = store.writeValue(PreferenceKeys::surveyAt, qint64(1718470800000));
        }
        QVERIFY(limited);

        QVERIFY(!written);
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().startsWith(QStringLiteral("Error saving preferences to disk: ")),
                 qPrintable(log.lines.first()));
        QCOMPARE(m_sandbox->readFile(), stored);
        QCOMPARE(QDir(m_sandbox->storeDir()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"shared_preferences.json"});
        // The run goes on with the new value.
        QCOMPARE(store.readAll().intValue(PreferenceKeys::surveyAt, 0), std::optional<qint64>(1718470800000));

        // Once there is room again, the next write saves everything.
        QVERIFY(store.writeValue(PreferenceKeys::measureWeightAt, qint64(5)));
        store.unloadForTests();
        const PreferenceMap &reloaded = store.readAll();
        QCOMPARE(reloaded.intValue(PreferenceKeys::surveyAt, 0), std::optional<qint64>(1718470800000));
        QCOMPARE(reloaded.intValue(PreferenceKeys::measureWeightAt, 0), std::optional<qint64>(5));
        QCOMPARE(reloaded.keys(), (QStringList{PreferenceKeys::surveyAt, PreferenceKeys::crucialSymptoms,
                                               PreferenceKeys::protocolTill, PreferenceKeys::measureWeightAt}));
    }

    void failedFirstWriteCreatesNoFile()
    {
        auto &store = PreferencesStore::instance();
        DiagnosticCapture log;
        bool written = true;
        bool limited = false;
        {
            FileSizeLimit limit(0);
            limited = limit.isActive();
            written = store.writeValue(PreferenceKeys::protocolTill, qint64(0));
        }
        QVERIFY(limited);
        QVERIFY(!written);
        QCOMPARE(log.lines.size(), 1);
        QVERIFY(!QFileInfo::exists(m_sandbox->filePath()));
        QCOMPARE(QDir(m_sandbox->storeDir()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        QCOMPARE(store.readAll().intValue(PreferenceKeys::protocolTill, -1), std::optional<qint64>(0));
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
};

QTEST_APPLESS_MAIN(TestFailedWrite)
#include "tst_failed_write.moc"
