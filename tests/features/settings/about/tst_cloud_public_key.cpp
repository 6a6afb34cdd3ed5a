#include "AboutTestSupport.h"
#include "features/settings/about/CloudPublicKey.h"
#include "features/settings/about/DeviceSettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace AboutTest;

namespace {

enum class KeyFile { Written, Missing, Folder };

QByteArray pemOf(const QByteArray &der, const QByteArray &label = "PUBLIC KEY")
{
    QByteArray pem = "-----BEGIN " + label + "-----\n";
    const QByteArray base64 = der.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 64)
        pem += base64.mid(i, 64) + '\n';
    return pem + "-----END " + label + "-----\n";
}

QByteArray derOf(const QByteArray &pem)
{
    QByteArray base64;
    for (const QByteArray &line : pem.split('\n')) {
        if (!line.startsWith("-----"))
            base64 += line.trimmed();
    }
    return QByteArray::fromBase64(base64);
}

QByteArray withByte(QByteArray der, qsizetype at, char value)
{
    der[at] = value;
    return der;
}

} // namespace

Q_DECLARE_METATYPE(KeyFile)

class TestCloudPublicKey : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void validFixtureThroughSettings();
    void layoutIgnoresPemLineBreaks_data();
    void layoutIgnoresPemLineBreaks();
    void acceptsAnotherOddExponent();
    void keyPathRelativeToSettingsOrAbsolute_data();
    void keyPathRelativeToSettingsOrAbsolute();
    void refusedKeys_data();
    void refusedKeys();

private:
    QByteArray generated(const QString &name) const { return readAll(m_keys.filePath(name)); }

    const QDir m_keys{QStringLiteral(ORVEK_TEST_KEYS)};
    QByteArray m_validPem;
    QString m_expectedQr;
};

// The keys of the wrong kind are made at build time (make-test-keys.sh).
void TestCloudPublicKey::initTestCase()
{
    m_validPem = readAll(fixture(QStringLiteral("valid/cloud-public-key.pem")));
    m_expectedQr = QString::fromLatin1(readAll(fixture(QStringLiteral("valid/expected-qr.txt"))));
    QCOMPARE(m_expectedQr.size(), CloudPublicKey::kQrTextLength);
    for (const char *name : {"public-2048.pem", "public-512.pem", "public-exponent-3.pem", "public-ec.pem",
                             "private-1024.pem", "private-1024-traditional.pem", "certificate.pem"}) {
        QVERIFY2(m_keys.exists(QLatin1String(name)), name);
    }
}

void TestCloudPublicKey::validFixtureThroughSettings()
{
    LogCapture log;
    const DeviceSettings settings = DeviceSettings::load(fixture(QStringLiteral("valid/device.conf")));
    QCOMPARE(settings.cloudQrText(), m_expectedQr);
    QVERIFY(settings.acceptsAccessCode(QStringLiteral("246810")));
    QCOMPARE(log.lines(), QStringList());
}

void TestCloudPublicKey::layoutIgnoresPemLineBreaks_data()
{
    QTest::addColumn<QByteArray>("pem");
    const QByteArray base64 = derOf(m_validPem).toBase64();
    const QByteArray begin = "-----BEGIN PUBLIC KEY-----";
    const QByteArray end = "-----END PUBLIC KEY-----";
    QByteArray wrapped76 = begin + '\n';
    for (qsizetype i = 0; i < base64.size(); i += 76)
        wrapped76 += base64.mid(i, 76) + '\n';
    wrapped76 += end + '\n';

    QTest::newRow("as provisioned") << m_validPem;
    QTest::newRow("CRLF line ends") << QByteArray(m_validPem).replace("\n", "\r\n");
    QTest::newRow("base64 on one line") << begin + '\n' + base64 + '\n' + end;
    QTest::newRow("76-character lines") << wrapped76;
    QTest::newRow("blank lines and indentation around") << "\n\n  " + m_validPem + "\n   \n";
}

void TestCloudPublicKey::layoutIgnoresPemLineBreaks()
{
    QFETCH(QByteArray, pem);
    const CloudPublicKey key = CloudPublicKey::fromPem(pem);
    QCOMPARE(key.refusal(), QString());
    QCOMPARE(key.qrText(), m_expectedQr);
}

// The QR layout holds any 1024-bit key whose encoding is 216 base64
// characters; with exponent 3 it ends in padding.
void TestCloudPublicKey::acceptsAnotherOddExponent()
{
    const QByteArray pem = generated(QStringLiteral("public-exponent-3.pem"));
    const CloudPublicKey key = CloudPublicKey::fromPem(pem);
    QCOMPARE(key.refusal(), QString());
    const QStringList lines = key.qrText().split(u'\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].size(), 64);
    QCOMPARE(lines[1], QString(24, u' ') + lines[1].trimmed());
    QCOMPARE(lines[1].trimmed().size(), 64);
    QCOMPARE(lines[2], QString(18, u' ') + lines[2].trimmed());
    QCOMPARE(lines[2].trimmed().size(), 64);
    QCOMPARE(lines[3], QString(18, u' ') + lines[3].trimmed());
    QCOMPARE(lines[3].trimmed().size(), 24);
    QVERIFY(lines[3].endsWith(QStringLiteral("==")));
    QString base64;
    for (const QString &line : lines)
        base64 += line.trimmed();
    QCOMPARE(QByteArray::fromBase64(base64.toLatin1()), derOf(pem));
}

void TestCloudPublicKey::keyPathRelativeToSettingsOrAbsolute_data()
{
    QTest::addColumn<QString>("keyPath");
    QTest::newRow("absolute") << fixture(QStringLiteral("valid/cloud-public-key.pem"));
    QTest::newRow("relative to the settings folder") << QStringLiteral("../keys/cloud.pem");
}

void TestCloudPublicKey::keyPathRelativeToSettingsOrAbsolute()
{
    QFETCH(QString, keyPath);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("conf")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("keys")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("keys/cloud.pem")), m_validPem));
    const QString conf = dir.filePath(QStringLiteral("conf/device.conf"));
    QVERIFY(writeFile(conf, "access_code=135790\ncloud_public_key=" + keyPath.toUtf8() + '\n'));
    // The key is looked up from the settings file's folder, not from the
    // folder the shell was started in.
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
    LogCapture log;
    const QString qrText = DeviceSettings::load(conf).cloudQrText();
    QDir::setCurrent(started);
    QCOMPARE(qrText, m_expectedQr);
    QCOMPARE(log.lines(), QStringList());
}

void TestCloudPublicKey::refusedKeys_data()
{
    QTest::addColumn<QByteArray>("pem");
    QTest::addColumn<KeyFile>("file");
    QTest::addColumn<QString>("reason");

    const QByteArray der = derOf(m_validPem);
    QCOMPARE(der.size(), 162);
    const auto row = [](const char *name, const QByteArray &pem, const char *reason) {
        QTest::newRow(name) << pem << KeyFile::Written << QString::fromUtf8(reason);
    };

    // Keys of the wrong kind, as openssl writes them.
    row("2048-bit RSA public key", generated("public-2048.pem"), "a 2048-bit RSA key where 1024 bits were expected");
    row("512-bit RSA public key", generated("public-512.pem"), "a 512-bit RSA key where 1024 bits were expected");
    row("EC public key", generated("public-ec.pem"), "not an RSA key (algorithm 1.2.840.10045.2.1)");
    row("RSA private key, PKCS#8", generated("private-1024.pem"), "a private key (PEM block \"PRIVATE KEY\")");
    row("RSA private key, traditional", generated("private-1024-traditional.pem"),
        "a private key (PEM block \"RSA PRIVATE KEY\")");
    row("certificate", generated("certificate.pem"), "PEM block \"CERTIFICATE\" where \"PUBLIC KEY\" was expected");
    row("private key labelled as public", pemOf(derOf(generated("private-1024.pem"))),
        "not a SubjectPublicKeyInfo: unexpected DER tag 0x02 where 0x30 was expected");
    row("certificate labelled as public key", pemOf(derOf(generated("certificate.pem"))),
        "not a SubjectPublicKeyInfo");
    row("bare RSA key without its algorithm", pemOf(der.mid(22)), "not a SubjectPublicKeyInfo");

    // The valid key's DER, damaged.
    row("truncated DER", pemOf(der.chopped(1)), "truncated DER");
    row("trailing byte", pemOf(der + '\0'), "bytes after the SubjectPublicKeyInfo");
    row("indefinite length", pemOf("\x30\x80" + der.mid(3) + QByteArray(2, '\0')), "indefinite length");
    row("length not minimal", pemOf(QByteArray("\x30\x82\x00\x9f", 4) + der.mid(3)), "not minimally encoded");
    row("other algorithm", pemOf(withByte(der, 15, 0x0b)), "not an RSA key (algorithm 1.2.840.113549.1.1.11)");
    row("unused bits in the key", pemOf(withByte(der, 21, 0x01)), "key BIT STRING with unused bits");
    row("modulus with a needless zero byte", pemOf(withByte(der, 29, 0x2f)),
        "RSA modulus not a minimally encoded positive integer");
    row("even exponent", pemOf(withByte(der, 161, 0x02)), "RSA exponent not odd");

    // The PEM text, damaged.
    const QByteArrayList pemLines = m_validPem.split('\n');
    row("bad base64 character", QByteArray(m_validPem).replace(pemLines[1].left(8), "MIGf*A0G"), "bad base64");
    row("one base64 character missing", QByteArray(m_validPem).remove(pemLines[0].size() + 5, 1), "bad base64");
    row("empty PEM block", "-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n", "bad base64");
    row("two PEM blocks", m_validPem + m_validPem, "2 PEM blocks where one public key was expected");
    row("text before the block", "cloud key:\n" + m_validPem, "text before the PEM block");
    row("text after the block", m_validPem + "end\n", "text after the PEM block");
    row("no END line", pemLines.mid(0, pemLines.size() - 2).join('\n'), "PEM block without its END line");
    row("END line of another label", QByteArray(m_validPem).replace("END PUBLIC", "END PRIVATE"),
        "PEM END line does not match its BEGIN line");
    static const char binary[] = "\x7f" "ELF\x02\x01\x01\0\0\0 not a key at all";
    row("garbage", QByteArray(binary, sizeof binary - 1), "no PEM block");
    row("empty file", QByteArray(), "no PEM block");
    row("larger than 64 KiB", m_validPem + QByteArray(64 * 1024, '\n'), "larger than 65536 bytes");

    QTest::newRow("missing file") << QByteArray() << KeyFile::Missing << QStringLiteral("no such file");
    QTest::newRow("a folder") << QByteArray() << KeyFile::Folder << QStringLiteral("is a folder");
}

void TestCloudPublicKey::refusedKeys()
{
    QFETCH(QByteArray, pem);
    QFETCH(KeyFile, file);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("device.conf"));
    const QString pemPath = dir.filePath(QStringLiteral("key.pem"));
    QVERIFY(writeFile(conf, "access_code=135790\ncloud_public_key=key.pem\n"));
    if (file == KeyFile::Written)
        QVERIFY(writeFile(pemPath, pem));
    else if (file == KeyFile::Folder)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("key.pem")));

    LogCapture log;
    const DeviceSettings settings = DeviceSettings::load(conf);
    QCOMPARE(settings.cloudQrText(), QString());
    QCOMPARE(log.lines().size(), 1);
    const QString line = log.lines().first();
    QVERIFY2(line.contains(pemPath) && line.contains(reason), qPrintable(line));
    // No key material reaches the log, least of all a private key's.
    for (const QByteArray &pemLine : pem.split('\n')) {
        if (pemLine.size() >= 16 && !pemLine.startsWith("-----"))
            QVERIFY2(!line.contains(QString::fromLatin1(pemLine.trimmed())), qPrintable(line));
    }
    // The access code works without the key.
    QVERIFY(settings.acceptsAccessCode(QStringLiteral("135790")));
}

QTEST_APPLESS_MAIN(TestCloudPublicKey)
#include "tst_cloud_public_key.moc"
