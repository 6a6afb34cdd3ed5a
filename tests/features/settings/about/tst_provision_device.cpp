#include "AboutTestSupport.h"
#include "features/settings/about/CloudPublicKey.h"
#include "features/settings/about/DeviceSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace AboutTest;

namespace {

const QString kScript = QStringLiteral(ORVEK_SOURCE_DIR "/scripts/provision-device.sh");
const QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFileDevice::ExeOwner;

ProcessResult provision(const QStringList &arguments)
{
    return run(QStringLiteral("bash"), QStringList{kScript} + arguments);
}

// Permission bits as the file system holds them, without Qt's "user" view.
QFileDevice::Permissions modeOf(const QString &path)
{
    const QFileDevice::Permissions all = QFileInfo(path).permissions();
    return all & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

QString codeIn(const QString &settingsPath)
{
    static const QRegularExpression codeLine(QStringLiteral("^access_code=(\\d{6})$"),
                                             QRegularExpression::MultilineOption);
    return codeLine.match(QString::fromUtf8(readAll(settingsPath))).captured(1);
}

} // namespace

class TestProvisionDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesOwnerOnlySettingsTheShellReads();
    void codePrintedOnlyOnRequest();
    void keepsExistingSettingsWithoutForce();
    void privateKeyOnlyWhereAsked();
    void refusesBadArguments_data();
    void refusesBadArguments();
};

void TestProvisionDevice::writesOwnerOnlySettingsTheShellReads()
{
    QTemporaryDir temp;
    const QString dir = temp.filePath(QStringLiteral("etc/orvek-shell"));
    const ProcessResult result = provision({"--dir", dir, "--print-code"});
    QVERIFY2(result.exitCode == 0, result.err.constData());

    const QString code = QString::fromLatin1(result.out).trimmed();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch(), result.out.constData());
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"cloud-public-key.pem", "device.conf"}));
    QCOMPARE(modeOf(dir), kOwnerOnlyFolder);
    QCOMPARE(modeOf(dir + QStringLiteral("/device.conf")), kOwnerOnlyFile);
    QCOMPARE(modeOf(dir + QStringLiteral("/cloud-public-key.pem")), kOwnerOnlyFile);
    QCOMPARE(codeIn(dir + QStringLiteral("/device.conf")), code);

    LogCapture log;
    const DeviceSettings settings = DeviceSettings::load(dir + QStringLiteral("/device.conf"));
    QCOMPARE(log.lines(), QStringList());
    QVERIFY(settings.acceptsAccessCode(code));
    QCOMPARE(settings.cloudQrText().size(), CloudPublicKey::kQrTextLength);
}

void TestProvisionDevice::codePrintedOnlyOnRequest()
{
    QTemporaryDir temp;
    const ProcessResult result = provision({"--dir", temp.path()});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QString code = codeIn(temp.filePath(QStringLiteral("device.conf")));
    QCOMPARE(code.size(), AccessCode::kLength);
    QVERIFY(!result.out.contains(code.toLatin1()));
    QVERIFY(!result.err.contains(code.toLatin1()));
}

void TestProvisionDevice::keepsExistingSettingsWithoutForce()
{
    QTemporaryDir temp;
    const QString conf = temp.filePath(QStringLiteral("device.conf"));
    const QString key = temp.filePath(QStringLiteral("cloud-public-key.pem"));
    QCOMPARE(provision({"--dir", temp.path()}).exitCode, 0);
    const QByteArray firstConf = readAll(conf);
    const QByteArray firstKey = readAll(key);

    const ProcessResult refused = provision({"--dir", temp.path(), "--print-code"});
    QVERIFY(refused.exitCode != 0);
    QVERIFY2(refused.err.contains("use --force"), refused.err.constData());
    QCOMPARE(refused.out, QByteArray());
    QCOMPARE(readAll(conf), firstConf);
    QCOMPARE(readAll(key), firstKey);

    const ProcessResult forced = provision({"--dir", temp.path(), "--force"});
    QVERIFY2(forced.exitCode == 0, forced.err.constData());
    QVERIFY(readAll(key) != firstKey);
    QCOMPARE(modeOf(conf), kOwnerOnlyFile);
    QCOMPARE(modeOf(key), kOwnerOnlyFile);
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

void TestProvisionDevice::privateKeyOnlyWhereAsked()
{
    QTemporaryDir temp;
    const QString dir = temp.filePath(QStringLiteral("device"));
    const QString privateKey = temp.filePath(QStringLiteral("private.pem"));
    // The files' owner can be given only to oneself unless root: the test's
    // own account.
    const ProcessResult result = provision({"--dir", dir, "--private-key-out", privateKey, "--owner",
                                            QFileInfo(temp.path()).owner()});
    QVERIFY2(result.exitCode == 0, result.err.constData());

    QCOMPARE(modeOf(privateKey), kOwnerOnlyFile);
    QVERIFY(readAll(privateKey).startsWith("-----BEGIN PRIVATE KEY-----"));
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"cloud-public-key.pem", "device.conf"}));
    // The public key on the device is the private key's own.
    const ProcessResult derived = run(QStringLiteral("openssl"), {"pkey", "-in", privateKey, "-pubout"});
    QCOMPARE(derived.exitCode, 0);
    QCOMPARE(derived.out, readAll(dir + QStringLiteral("/cloud-public-key.pem")));
}

void TestProvisionDevice::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"--code", "123456"};
    QTest::newRow("--dir without a folder") << QStringList{"--dir"};
    QTest::newRow("unknown owner") << QStringList{"--owner", "no-such-user-of-this-device"};
    QTest::newRow("private key into a missing folder")
        << QStringList{"--private-key-out", "/nonexistent-folder/private.pem"};
}

void TestProvisionDevice::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir temp;
    const QString dir = temp.filePath(QStringLiteral("device"));
    // --dir first, so that a row's own --dir comes last and wins.
    const ProcessResult result = provision(QStringList{"--dir", dir} + arguments);
    QVERIFY(result.exitCode != 0);
    QVERIFY(!result.err.isEmpty());
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/device.conf")));
    QVERIFY(!QDir(dir).exists() || QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

QTEST_APPLESS_MAIN(TestProvisionDevice)
#include "tst_provision_device.moc"
