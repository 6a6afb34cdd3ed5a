/*
 * Exercises PreferencesStore and PreferenceMap against real files in a throwaway directory. A
 * typical test puts bytes on disk, lets readAll() load them or writeValue() save over them, and
 * then compares the file, the values in memory and the logged lines. The store is a singleton that
 * keeps what it has loaded, so each test needs a new StoreSandbox, and a test that wants a second
 * load calls unloadForTests() first. Environment variables decide where the file lives, and some
 * tests redirect them.
 */
#include "core/PreferencesStore.h"
#include "schedule/PreferenceKeys.h"
#include "support/ScheduleTestSupport.h"

#include <QJsonArray>
#include <QtTest>

using namespace ScheduleTest;

class TestPreferencesStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // HOME points at a directory that should not exist, so a lookup that falls back to it by
        // mistake does not reach the user's own data.
        qputenv("HOME", "/nonexistent-home");
        m_sandbox = std::make_unique<StoreSandbox>();
    }
    void cleanup() { m_sandbox.reset(); }

    void fileLivesInProgramDirUnderXdgDataHome()
    {
        QCOMPARE(PreferencesStore::filePath(), m_sandbox->filePath());
        QVERIFY(PreferencesStore::filePath().endsWith(
            QStringLiteral("/schedule_preferences_store/shared_preferences.json")));
    }

    void emptyXdgDataHomeFallsBackToHome()
    {
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        // The variable is set but empty, which must count the same as not being set at all.
        qputenv("XDG_DATA_HOME", "");
        QCOMPARE(PreferencesStore::filePath(),
                 home.path() + QStringLiteral("/.local/share/schedule_preferences_store/shared_preferences.json"));

        // Nothing under the temporary home exists yet, so this save also has to create
        // .local/share and the store's directory.
        PreferencesStore::instance().writeValue(PreferenceKeys::surveyAt, qint64(1));
        QVERIFY(QFileInfo::exists(PreferencesStore::filePath()));
    }

    void noDataHomeKeepsValueInMemoryAndLogs()
    {
        qputenv("HOME", "");
        qputenv("XDG_DATA_HOME", "");
        DiagnosticCapture log;
        auto &store = PreferencesStore::instance();

        // With both variables empty there is no path to write to. The save reports failure, but
        // the value still has to be readable for the rest of the run.
        QVERIFY(!store.writeValue(PreferenceKeys::surveyAt, qint64(42)));
        QCOMPARE(log.lines, QStringList{QStringLiteral("Unable to determine where to write preferences.")});
        QCOMPARE(store.readAll().intValue(PreferenceKeys::surveyAt, 0), std::optional<qint64>(42));
    }

    void loadsUsableFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("keys");

        // A file of zero bytes counts as an empty store, not as damage. A file with only
        // whitespace is treated differently, as the damaged rows show.
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("empty object") << QByteArray("{}") << QStringList();
        QTest::newRow("file order kept")
            << QByteArray("{\"protocol_till\":-1,\"crucial_symptoms\":[\"Fever\"],\"survey_at\":1718467200000}")
            << QStringList{"protocol_till", "crucial_symptoms", "survey_at"};
        QTest::newRow("spaced and escaped")
            << QByteArray("{ \"z\\u0041\" : {\"x\":[1,\"]\"]} ,\n \"a\":\"}\" }")
            << QStringList{"zA", "a"};
        // The three bytes are the UTF-8 byte order mark, which must be skipped rather than make
        // the file look damaged.
        QTest::newRow("byte order mark first")
            << QByteArray("\xEF\xBB\xBF{\"z\":1,\"a\":2}") << QStringList{"z", "a"};
    }
    void loadsUsableFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, keys);
        m_sandbox->writeFile(bytes);
        DiagnosticCapture log;

        QCOMPARE(PreferencesStore::instance().readAll().keys(), keys);
        QVERIFY(log.lines.isEmpty());
        // Loading alone must leave the bytes as they were, spacing and escapes included.
        QCOMPARE(m_sandbox->readFile(), bytes);
    }

    // The name in the key list and the name that finds the value must agree, or the value could
    // not be looked up. The literal is split after \xBF because the 'b' is a hexadecimal digit and
    // would otherwise become part of the escape.
    void nameStartingWithByteOrderMarkKeepsItsValue()
    {
        // Qt hands such a name out without its first U+FEFF.
        const auto map = PreferenceMap::fromJson("{\"x\":1,\"\xEF\xBB\xBF" "b\":2}");
        QVERIFY(map);
        QCOMPARE(map->keys(), (QStringList{"x", "b"}));
        QCOMPARE(map->value(QStringLiteral("b")), QJsonValue(2));
    }

    void textStartingWithByteOrderMarkSurvivesARewrite()
    {
        // Qt keeps an escaped U+FEFF at the start of a string, not a plain one.
        m_sandbox->writeFile("{\"k\":[\"\\ufeffx\"]}");
        auto &store = PreferencesStore::instance();
        QVERIFY(store.writeValue(PreferenceKeys::surveyAt, qint64(1)));
        // The mark has to be written as an escape again. Written as a plain character it would be
        // dropped by the next load, and the text would change without anyone setting it.
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"k\":[\"\\ufeffx\"],\"survey_at\":1}"));
        store.unloadForTests();
        QCOMPARE(store.readAll().stringListValue(QStringLiteral("k")),
                 std::optional<QStringList>(QStringList{QStringLiteral("\uFEFFx")}));
    }

    void missingFileLoadsEmptyAndCreatesNothing()
    {
        QVERIFY(PreferencesStore::instance().readAll().isEmpty());
        // Not even the directory appears on a read; it is left to the first save to create it.
        QVERIFY(!QFileInfo::exists(m_sandbox->storeDir()));
    }

    void damagedFileIsKeptAsideAndStoreStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("truncated") << QByteArray("{\"survey_at\":1718467200000,\"protocol_ti");
        // This row and the next two are valid JSON, but the top level is not an object, so there
        // are no keys to load and they are handled as damage.
        QTest::newRow("array") << QByteArray("[1,2,3]");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("text") << QByteArray("\"survey_at\"");
        QTest::newRow("not JSON") << QByteArray("survey_at=5");
        QTest::newRow("whitespace only") << QByteArray(" \n");
    }
    void damagedFileIsKeptAsideAndStoreStartsEmpty()
    {
        QFETCH(QByteArray, bytes);
        m_sandbox->writeFile(bytes);
        DiagnosticCapture log;
        auto &store = PreferencesStore::instance();

        QVERIFY(store.readAll().isEmpty());
        const QString aside = m_sandbox->filePath() + QStringLiteral(".corrupt");
        QCOMPARE(m_sandbox->readFile(aside), bytes);
        // One line is logged, and it names the copy, so the user can find the old contents.
        QCOMPARE(log.lines.size(), 1);
        QVERIFY(log.lines.first().contains(aside));

        // The schedule works again from a fresh file.
        QVERIFY(store.writeValue(PreferenceKeys::protocolTill, qint64(-1)));
        // The new file holds just the key written now; nothing is salvaged from the damaged bytes.
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":-1}"));
        QCOMPARE(m_sandbox->readFile(aside), bytes);
    }

    void earlierAsideCopiesAreNeverOverwritten()
    {
        const QString aside = m_sandbox->filePath() + QStringLiteral(".corrupt");
        m_sandbox->writeFile("first{");
        QVERIFY(PreferencesStore::instance().readAll().isEmpty());

        for (const QByteArray &bytes : {QByteArray("second["), QByteArray("third")}) {
            // Without unloading, readAll() would answer from memory and the newly damaged file
            // would go unnoticed.
            PreferencesStore::instance().unloadForTests();
            m_sandbox->writeFile(bytes);
            QVERIFY(PreferencesStore::instance().readAll().isEmpty());
        }
        // The first copy keeps the plain .corrupt name and later ones are numbered from .1, so
        // three damaged files leave three copies.
        QCOMPARE(m_sandbox->readFile(aside), QByteArray("first{"));
        QCOMPARE(m_sandbox->readFile(aside + QStringLiteral(".1")), QByteArray("second["));
        QCOMPARE(m_sandbox->readFile(aside + QStringLiteral(".2")), QByteArray("third"));
    }

    void symbolicLinkIsKeptAsideNotFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("linkedAfterLoad");
        QTest::newRow("link to a JSON file elsewhere") << true << false;
        QTest::newRow("dangling link") << false << false;
        QTest::newRow("link made after loading") << true << true;
        QTest::newRow("dangling link made after loading") << false << true;
    }
    // The link may be found by the load or, if it was made after loading, by the save. Either way
    // the link itself is moved aside, a regular file takes its place, and whatever it points to
    // stays untouched.
    void symbolicLinkIsKeptAsideNotFollowed()
    {
        QFETCH(bool, targetExists);
        QFETCH(bool, linkedAfterLoad);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("other.json"));
        const QByteArray targetBytes("{\"survey_at\":1718467200000,\"other\":[\"kept\"]}");
        if (targetExists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(targetBytes);
        }
        auto &store = PreferencesStore::instance();
        QByteArray expected("{\"survey_at\":5}");
        if (linkedAfterLoad) {
            // This save makes the store load and creates the directory. The file is then removed
            // so that the link can take its name.
            QVERIFY(store.writeValue(PreferenceKeys::protocolTill, qint64(-1)));
            QVERIFY(QFile::remove(m_sandbox->filePath()));
            // The value saved earlier comes from memory, so it is written again although its file
            // is gone.
            expected = "{\"protocol_till\":-1,\"survey_at\":5}";
        } else {
            // Nothing has been saved in this case, so the directory for the link has to be made by
            // hand.
            QVERIFY(QDir().mkpath(m_sandbox->storeDir()));
        }
        QVERIFY(QFile::link(target, m_sandbox->filePath()));
        DiagnosticCapture log;

        if (!linkedAfterLoad)
            QVERIFY(store.readAll().isEmpty()); // nothing read through the link
        // In the rows with a link made after loading, this is the first call that can notice it.
        QVERIFY(store.writeValue(PreferenceKeys::surveyAt, qint64(5)));

        const QString aside = m_sandbox->filePath() + QStringLiteral(".corrupt");
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().contains(aside), qPrintable(log.lines.first()));
        // The copy still being a link with the same target shows that it was renamed, not read and
        // copied.
        QCOMPARE(QFileInfo(aside).symLinkTarget(), target);
        const QFileInfo written(m_sandbox->filePath());
        // isFile() follows links and would accept one that leads to a file, so isSymLink() has to
        // be checked too.
        QVERIFY(written.isFile() && !written.isSymLink());
        QCOMPARE(m_sandbox->readFile(), expected);
        if (targetExists)
            QCOMPARE(m_sandbox->readFile(target), targetBytes);
        else
            QVERIFY(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

        // A damaged file found later takes the next name: the kept link stays.
        store.unloadForTests();
        m_sandbox->writeFile("{damaged");
        QVERIFY(store.readAll().isEmpty());
        QCOMPARE(m_sandbox->readFile(aside + QStringLiteral(".1")), QByteArray("{damaged"));
        QCOMPARE(QFileInfo(aside).symLinkTarget(), target);
    }

    void leftoverTemporaryFileIsRemovedAtLoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // file, directory or link
        QTest::addColumn<bool>("removed");

        // A save's temporary file has the store's file name, a dot and exactly six letters in
        // either case. The rows below miss that pattern by one detail each, or match it but are
        // not regular files.
        const QString ours = QStringLiteral("shared_preferences.json.AbCdEf");
        QTest::newRow("left by a save") << ours << "file" << true;
        QTest::newRow("left by a save, lower case") << "shared_preferences.json.qwerty" << "file" << true;
        QTest::newRow("left by a save, upper case") << "shared_preferences.json.QWERTY" << "file" << true;
        // "corrupt" has seven letters, so the copies kept aside fall outside the six-letter
        // pattern. A new suffix of six letters would get them deleted at the next load.
        QTest::newRow("aside copy") << "shared_preferences.json.corrupt" << "file" << false;
        QTest::newRow("numbered aside copy") << "shared_preferences.json.corrupt.1" << "file" << false;
        QTest::newRow("five letters") << "shared_preferences.json.AbCdE" << "file" << false;
        QTest::newRow("seven letters") << "shared_preferences.json.AbCdEfG" << "file" << false;
        QTest::newRow("a digit") << "shared_preferences.json.AbC4Ef" << "file" << false;
        QTest::newRow("trailing tilde") << ours + "~" << "file" << false;
        QTest::newRow("other file's") << "preferences.json.AbCdEf" << "file" << false;
        QTest::newRow("longer name") << "old_shared_preferences.json.AbCdEf" << "file" << false;
        // A matching name is not enough: a directory or a link is left alone, and nothing is
        // logged about it.
        QTest::newRow("directory") << ours << "directory" << false;
        QTest::newRow("link") << ours << "link" << false;
    }
    void leftoverTemporaryFileIsRemovedAtLoad()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        const QByteArray stored("{\"survey_at\":7}");
        m_sandbox->writeFile(stored);
        const QString leftover = QDir(m_sandbox->storeDir()).filePath(name);
        QTemporaryDir elsewhere;
        if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(leftover));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere.path(), leftover));
        } else {
            QFile file(leftover);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The leftover holds the start of a save that was cut off. The load must take its
            // value, 7, from the real file.
            file.write("{\"survey_at\":");
        }
        DiagnosticCapture log;

        QCOMPARE(PreferencesStore::instance().readAll().intValue(PreferenceKeys::surveyAt, 0),
                 std::optional<qint64>(7));
        const QFileInfo after(leftover);
        // exists() looks at a link's target, so isSymLink() is added to recognise the link itself
        // whatever it points to.
        QCOMPARE(after.exists() || after.isSymLink(), !removed);
        QCOMPARE(log.lines.size(), removed ? 1 : 0);
        if (removed)
            QVERIFY2(log.lines.first().contains(leftover), qPrintable(log.lines.first()));
        QCOMPARE(m_sandbox->readFile(), stored);
        // The target of the link must not have been removed in place of, or along with, the link.
        QVERIFY(QFileInfo(elsewhere.path()).isDir());
    }

    // There is no preferences file here, only leftovers, so the clean-up must not depend on having
    // found a file to load.
    void leftoverTemporaryFilesGoWhenNoSaveEverFinished()
    {
        QVERIFY(QDir().mkpath(m_sandbox->storeDir()));
        for (const char *name : {"shared_preferences.json.XyZabc", "shared_preferences.json.QrStUv"}) {
            QFile file(QDir(m_sandbox->storeDir()).filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        DiagnosticCapture log;

        QVERIFY(PreferencesStore::instance().readAll().isEmpty());
        // Each removed file gets a line of its own.
        QCOMPARE(log.lines.size(), 2);
        QVERIFY(QDir(m_sandbox->storeDir()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    void textWhereIntegerBelongsFailsOnlyThatKey()
    {
        const QByteArray bytes("{\"survey_at\":\"tomorrow\",\"measure_weight_at\":1718467200000}");
        m_sandbox->writeFile(bytes);
        const PreferenceMap &map = PreferencesStore::instance().readAll();

        // A wrong type gives nullopt and not the fallback 0, so a caller can tell a bad value from
        // a missing one. The other key still loads.
        QCOMPARE(map.intValue(PreferenceKeys::surveyAt, 0), std::nullopt);
        QCOMPARE(map.intValue(PreferenceKeys::measureWeightAt, 0), std::optional<qint64>(1718467200000));
        // A good file with a bad value is not damaged: it stays in place.
        QCOMPARE(m_sandbox->readFile(), bytes);
    }

    void intValueAcceptsOnlyIntegers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("expected");
        // A missing key gives the fallback, which is -1 here. The rows with an empty optional are
        // keys that are present but hold no integer.
        QTest::newRow("absent") << QByteArray("{}") << std::optional<qint64>(-1);
        QTest::newRow("negative") << QByteArray("{\"k\":-1}") << std::optional<qint64>(-1);
        QTest::newRow("zero") << QByteArray("{\"k\":0}") << std::optional<qint64>(0);
        QTest::newRow("instant") << QByteArray("{\"k\":1735707930000}") << std::optional<qint64>(1735707930000);
        QTest::newRow("digits as text") << QByteArray("{\"k\":\"12\"}") << std::optional<qint64>();
        // 1.5 is refused outright, not rounded or cut to 1.
        QTest::newRow("fraction") << QByteArray("{\"k\":1.5}") << std::optional<qint64>();
        QTest::newRow("boolean") << QByteArray("{\"k\":true}") << std::optional<qint64>();
        QTest::newRow("null") << QByteArray("{\"k\":null}") << std::optional<qint64>();
        QTest::newRow("list") << QByteArray("{\"k\":[1]}") << std::optional<qint64>();
    }
    void intValueAcceptsOnlyIntegers()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, expected);
        const auto map = PreferenceMap::fromJson(json);
        QVERIFY(map);
        QCOMPARE(map->intValue(QStringLiteral("k"), -1), expected);
    }

    void stringListValueAcceptsOnlyListsOfTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QStringList>>("expected");
        // A missing key reads as an empty list, while a value of the wrong kind reads as nullopt.
        QTest::newRow("absent") << QByteArray("{}") << std::optional<QStringList>(QStringList());
        QTest::newRow("empty") << QByteArray("{\"k\":[]}") << std::optional<QStringList>(QStringList());
        QTest::newRow("names") << QByteArray("{\"k\":[\"Fever\",\"Cough\"]}")
                               << std::optional<QStringList>(QStringList{"Fever", "Cough"});
        QTest::newRow("text") << QByteArray("{\"k\":\"Fever\"}") << std::optional<QStringList>();
        // One entry that is not text spoils the whole list. Dropping just that entry would hide
        // that the stored value is wrong.
        QTest::newRow("mixed") << QByteArray("{\"k\":[\"Fever\",1]}") << std::optional<QStringList>();
    }
    void stringListValueAcceptsOnlyListsOfTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QStringList>, expected);
        QCOMPARE(PreferenceMap::fromJson(json)->stringListValue(QStringLiteral("k")), expected);
    }

    void writesKeepFirstWriteOrderCompactly()
    {
        auto &store = PreferencesStore::instance();
        QVERIFY(store.writeValue(PreferenceKeys::surveyAt, qint64(1735707930000)));
        QVERIFY(store.writeValue(PreferenceKeys::protocolTill, qint64(-1)));
        QVERIFY(store.writeValue(PreferenceKeys::crucialSymptoms, QJsonArray{"Fever", "Short breath"}));
        // Writing a key again changes its value but not its place: survey_at stays first in the
        // file.
        QVERIFY(store.writeValue(PreferenceKeys::surveyAt, qint64(5)));

        QCOMPARE(m_sandbox->readFile(),
                 QByteArray("{\"survey_at\":5,\"protocol_till\":-1,\"crucial_symptoms\":[\"Fever\",\"Short breath\"]}"));
    }

    void newKeysFollowTheLoadedOnes()
    {
        m_sandbox->writeFile("{\"protocol_till\":0, \"survey_at\": 7}");
        auto &store = PreferencesStore::instance();
        QVERIFY(store.writeValue(PreferenceKeys::measureWeightAt, qint64(9)));
        QVERIFY(store.writeValue(PreferenceKeys::surveyAt, qint64(8)));
        // The loaded keys keep their order, the new one goes to the end, and the spaces of the
        // loaded file are not kept.
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":0,\"survey_at\":8,\"measure_weight_at\":9}"));
    }

    void fileIsReadOnlyOnce()
    {
        m_sandbox->writeFile("{\"survey_at\":7}");
        auto &store = PreferencesStore::instance();
        QCOMPARE(store.readAll().intValue(PreferenceKeys::surveyAt, 0), std::optional<qint64>(7));
        // The file changes behind the store's back. The next read still gives 7, because the
        // values in memory count until the store is unloaded.
        m_sandbox->writeFile("{\"survey_at\":99}");
        QCOMPARE(store.readAll().intValue(PreferenceKeys::surveyAt, 0), std::optional<qint64>(7));
    }

    void writeCreatesMissingDirectories()
    {
        QTemporaryDir root;
        // None of a, b and c exists, nor the store's directory below them, so one save has to
        // create four levels.
        const QString dataHome = root.filePath(QStringLiteral("a/b/c"));
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());

        QVERIFY(PreferencesStore::instance().writeValue(PreferenceKeys::surveyAt, qint64(3)));
        QFile file(dataHome + "/schedule_preferences_store/shared_preferences.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"survey_at\":3}"));
    }

    void uncreatableDirectoryKeepsValueInMemoryAndLogs()
    {
        // A regular file where a directory must go: fails even for root.
        const QString blocker = m_sandbox->dir.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The store would need a directory below a regular file, so creating it has to fail.
        qputenv("XDG_DATA_HOME", (blocker + "/data").toUtf8());
        DiagnosticCapture log;
        auto &store = PreferencesStore::instance();

        QVERIFY(!store.writeValue(PreferenceKeys::protocolTill, qint64(0)));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().startsWith(QStringLiteral("Error saving preferences to disk: ")),
                 qPrintable(log.lines.first()));
        // The line must be longer than its fixed start, so some reason follows the colon.
        QVERIFY(log.lines.first().size() > QStringLiteral("Error saving preferences to disk: ").size());
        QCOMPARE(store.readAll().intValue(PreferenceKeys::protocolTill, -1), std::optional<qint64>(0));
    }

    void writeLeavesNoTemporaryFilesBehind()
    {
        m_sandbox->writeFile("{\"survey_at\":1}");
        auto &store = PreferencesStore::instance();
        for (int i = 0; i < 3; ++i)
            QVERIFY(store.writeValue(PreferenceKeys::surveyAt, qint64(i)));
        // Hidden files are listed too, so a temporary file with a leading dot would be caught as
        // well.
        QCOMPARE(QDir(m_sandbox->storeDir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"shared_preferences.json"});
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"survey_at\":2}"));
    }

private:
    // Made in init() and destroyed in cleanup(), so no two tests or data rows share a directory.
    std::unique_ptr<StoreSandbox> m_sandbox;
};

QTEST_APPLESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
