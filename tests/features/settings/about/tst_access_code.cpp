/*
 * Checks which access codes the device settings accept, from the text of the settings file down to
 * the comparison of single digits. Several tests write a device.conf into a temporary folder, load
 * it while a LogCapture listens, then try entries and compare the logged lines. initTestCase()
 * first prepares the key path those files name and the QR text the key should give, so a refused
 * code can be told apart from a file that was not read. No code may turn up in a logged line.
 */
#include "AboutTestSupport.h"
#include "features/settings/about/AccessCode.h"
#include "features/settings/about/DeviceSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace AboutTest;

namespace {

// What stands at the settings path when it is loaded. NoReadPermission is written like Written and
// loses its read bits afterwards.
enum class SettingsFile { Written, Missing, Folder, Fifo, NoReadPermission };

// Entries tried against settings whose code was refused: none may pass.
const QStringList kTriedCodes = {"", "000000", "246810", "123456", "12345", "1234567", "012345"};

} // namespace

// The test table passes the enum through Qt's meta-type system. The macro has to stand at global
// scope, so it comes after the anonymous namespace.
Q_DECLARE_METATYPE(SettingsFile)

class TestAccessCode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void defaultPathFollowsEnvironment();
    void refusedCodeInSettings_data();
    void refusedCodeInSettings();
    void enteredCode_data();
    void enteredCode();
    void leadingZerosCount();
    void strayLinesLoggedWithoutTheirText();
    void comparisonReadsEveryDigit_data();
    void comparisonReadsEveryDigit();

private:
    // Goes into the settings files written here as a valid cloud_public_key, so that only the
    // access code is at fault.
    QString m_keyPath;
    QString m_expectedQr;
};

void TestAccessCode::initTestCase()
{
    m_keyPath = fixture(QStringLiteral("valid/cloud-public-key.pem"));
    m_expectedQr = QString::fromLatin1(readAll(fixture(QStringLiteral("valid/expected-qr.txt"))));
}

void TestAccessCode::defaultPathFollowsEnvironment()
{
    // A value inherited from the calling shell would otherwise decide the first comparison.
    qunsetenv("ORVEK_DEVICE_SETTINGS");
    QCOMPARE(DeviceSettings::defaultPath(), QStringLiteral("/etc/orvek-shell/device.conf"));
    // The second answer must differ within the same process, so a path remembered from the first
    // call would fail.
    qputenv("ORVEK_DEVICE_SETTINGS", "/tmp/demo/device.conf");
    QCOMPARE(DeviceSettings::defaultPath(), QStringLiteral("/tmp/demo/device.conf"));
    qunsetenv("ORVEK_DEVICE_SETTINGS");
}

void TestAccessCode::refusedCodeInSettings_data()
{
    QTest::addColumn<SettingsFile>("file");
    QTest::addColumn<QByteArray>("codeLines");
    QTest::addColumn<QString>("reason");

    // For rows whose file is written and readable; the reason only has to be a part of the logged
    // line.
    const auto row = [](const char *name, const QByteArray &codeLines, const char *reason) {
        QTest::newRow(name) << SettingsFile::Written << codeLines << QString::fromUtf8(reason);
    };
    row("five digits", "access_code=24681\n", "access_code is not exactly 6 digits long");
    row("seven digits", "access_code=2468101\n", "access_code is not exactly 6 digits long");
    row("letters", "access_code=24681a\n", "access_code holds a character other than the digits 0-9");
    row("space inside", "access_code=246 810\n", "access_code holds a character other than the digits 0-9");
    row("sign", "access_code=+246810\n", "access_code holds a character other than the digits 0-9");
    // Six characters of two bytes each. QChar::isDigit() accepts digits of other scripts, so only
    // a check against 0-9 itself refuses them.
    row("digits of another script", "access_code=\xd9\xa2\xd9\xa4\xd9\xa6\xd9\xa8\xd9\xa1\xd9\xa0\n",
        "access_code holds a character other than the digits 0-9");
    row("empty", "access_code=\n", "access_code is empty");
    // A line behind # sets nothing, even if it holds a well-formed code.
    row("key missing", "# access_code=246810\n", "no access_code");
    // Two equal lines are refused as well; neither of them wins.
    row("set twice", "access_code=246810\naccess_code=246810\n", "access_code set more than once");

    QTest::newRow("missing file") << SettingsFile::Missing << QByteArray() << QStringLiteral("no such file");
    QTest::newRow("a folder") << SettingsFile::Folder << QByteArray() << QStringLiteral("is a folder");
    // Opening a pipe without a writer would block the page for good.
    QTest::newRow("a named pipe") << SettingsFile::Fifo << QByteArray() << QStringLiteral("is not a regular file");
    // The padding alone is 64 * 1024 = 65536 bytes, so the line break and the code line take the
    // file over the limit. The code itself is well formed; only the size refuses it.
    QTest::newRow("larger than 64 KiB") << SettingsFile::Written
                                        << QByteArray(64 * 1024, '#') + "\naccess_code=246810\n"
                                        << QStringLiteral("larger than 65536 bytes");
    QTest::newRow("no read permission") << SettingsFile::NoReadPermission << QByteArray("access_code=246810\n")
                                        << QStringLiteral("cannot be read");
}

void TestAccessCode::refusedCodeInSettings()
{
    QFETCH(SettingsFile, file);
    QFETCH(QByteArray, codeLines);
    QFETCH(QString, reason);
    // Root reads the file whatever its mode, so the code would be accepted and the row would fail.
    if (file == SettingsFile::NoReadPermission && geteuid() == 0)
        QSKIP("file modes do not stop root");

    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("device.conf"));
    if (file == SettingsFile::Folder)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("device.conf")));
    else if (file == SettingsFile::Fifo)
        QCOMPARE(mkfifo(QFile::encodeName(conf).constData(), 0600), 0);
    else if (file != SettingsFile::Missing)
        QVERIFY(writeFile(conf, codeLines + "cloud_public_key=" + m_keyPath.toUtf8() + '\n'));
    if (file == SettingsFile::NoReadPermission)
        QVERIFY(QFile::setPermissions(conf, QFile::WriteOwner));

    // Listening starts before load() and goes on through the tried entries. The single line
    // expected below therefore also shows that seven refused entries add none of their own.
    LogCapture log;
    const DeviceSettings settings = DeviceSettings::load(conf);
    for (const QString &tried : kTriedCodes)
        QVERIFY2(!settings.acceptsAccessCode(tried), qPrintable(tried));

    QCOMPARE(log.lines().size(), 1);
    const QString line = log.lines().first();
    QVERIFY2(line.contains(conf) && line.contains(reason), qPrintable(line));
    // Whatever the file held as a code is not repeated.
    const QString written = QString::fromUtf8(codeLines).section(u'=', 1).section(u'\n', 0, 0);
    // The text after the first = up to the line end: "access_code=24681a" gives "24681a". Rows
    // without a code give an empty text, which contains() would find in any line.
    if (!written.isEmpty())
        QVERIFY2(!line.contains(written), qPrintable(line));
    QVERIFY(!line.contains(QStringLiteral("246810")));

    // The key is still read when the file could be.
    const bool fileRead = file == SettingsFile::Written && !reason.startsWith(QStringLiteral("larger"));
    // The key and the code are judged separately: a refused code leaves the QR text intact, while
    // a file that could not be read gives an empty one.
    QCOMPARE(settings.cloudQrText(), fileRead ? m_expectedQr : QString());
}

void TestAccessCode::enteredCode_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right code") << QStringLiteral("246810") << true;
    QTest::newRow("first digit off") << QStringLiteral("346810") << false;
    QTest::newRow("last digit off") << QStringLiteral("246811") << false;
    QTest::newRow("five digits") << QStringLiteral("24681") << false;
    QTest::newRow("seven digits") << QStringLiteral("2468100") << false;
    // An entry is not trimmed, unlike the value in the file, where leadingZerosCount() has blanks
    // around the code.
    QTest::newRow("right code and a space") << QStringLiteral("246810 ") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("letter") << QStringLiteral("24681a") << false;
    QTest::newRow("full-width digits") << QStringLiteral("\uff12\uff14\uff16\uff18\uff11\uff10") << false;
    QTest::newRow("all zeros") << QStringLiteral("000000") << false;
}

void TestAccessCode::enteredCode()
{
    QFETCH(QString, entered);
    QFETCH(bool, accepted);
    const DeviceSettings settings = DeviceSettings::load(fixture(QStringLiteral("valid/device.conf")));
    // Created after load(), so that only the entry itself is listened to.
    LogCapture log;
    QCOMPARE(settings.acceptsAccessCode(entered), accepted);
    // Entering a code, right or wrong, logs nothing.
    QCOMPARE(log.lines(), QStringList());
}

void TestAccessCode::leadingZerosCount()
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("device.conf"));
    // Blanks around key and value and the \r\n line ends must all drop away, leaving exactly
    // 012345 and no diagnostic line.
    QVERIFY(writeFile(conf, "  access_code = 012345  \r\ncloud_public_key=" + m_keyPath.toUtf8() + "\r\n"));
    LogCapture log;
    const DeviceSettings settings = DeviceSettings::load(conf);
    QCOMPARE(log.lines(), QStringList());
    QVERIFY(settings.acceptsAccessCode(QStringLiteral("012345")));
    // Read as numbers, 012345 and 12345 would be equal; the code has to be compared as text.
    QVERIFY(!settings.acceptsAccessCode(QStringLiteral("12345")));
    QVERIFY(!settings.acceptsAccessCode(QStringLiteral("123450")));
}

void TestAccessCode::strayLinesLoggedWithoutTheirText()
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("device.conf"));
    // Three stray lines come before the valid ones: a misspelt key, a line without =, and a key
    // that has digits in its name.
    QVERIFY(writeFile(conf, "acces_code=246810\n"
                            "246810\n"
                            "c246810=1\n"
                            "access_code=135790\n"
                            "cloud_public_key=" + m_keyPath.toUtf8() + '\n'));
    LogCapture log;
    const DeviceSettings settings = DeviceSettings::load(conf);
    QCOMPARE(log.lines().size(), 3);
    QVERIFY(log.lines()[0].endsWith(QStringLiteral("line 1: unknown key \"acces_code\"; ignored")));
    QVERIFY(log.lines()[1].endsWith(QStringLiteral("line 2 is not key=value; ignored")));
    QVERIFY(log.lines()[2].endsWith(QStringLiteral("line 3: unknown key; ignored")));
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QStringLiteral("246810")) && !line.contains(QStringLiteral("135790")), qPrintable(line));
    // Stray lines do not spoil the proper access_code line after them.
    QVERIFY(settings.acceptsAccessCode(QStringLiteral("135790")));
    QVERIFY(!settings.acceptsAccessCode(QStringLiteral("246810")));
}

void TestAccessCode::comparisonReadsEveryDigit_data()
{
    QTest::addColumn<QString>("entered");
    QTest::newRow("right code") << QStringLiteral("246810");
    QTest::newRow("first digit off") << QStringLiteral("946810");
    QTest::newRow("last digit off") << QStringLiteral("246819");
    QTest::newRow("all digits off") << QStringLiteral("999999");
    // This and the next two rows differ in length from the stored code, which must not change the
    // number of positions read.
    QTest::newRow("one digit") << QStringLiteral("9");
    QTest::newRow("empty") << QString();
    QTest::newRow("ten digits") << QStringLiteral("9468100000");
}

// A timing measurement would be noisy; instead the comparison reports each
// position it reads, and must read all six whatever the entry.
void TestAccessCode::comparisonReadsEveryDigit()
{
    QFETCH(QString, entered);
    const AccessCode code = AccessCode::parse(u"246810");
    QVERIFY(code.isSet());
    QList<qsizetype> read;
    const bool matched = code.matchesReading(entered, [&read](qsizetype at) { read << at; });
    QCOMPARE(matched, entered == QStringLiteral("246810"));
    // The list pins both order and count. Stopping at the first difference would give only 0 for
    // 946810, and a loop over the entry's length would give nothing for the empty entry and ten
    // positions for 9468100000.
    QCOMPARE(read, (QList<qsizetype>{0, 1, 2, 3, 4, 5}));
}

// No application object is created, so these tests cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestAccessCode)
#include "tst_access_code.moc"
