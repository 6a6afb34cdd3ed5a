#include "AboutTestSupport.h"
#include "features/settings/about/CloudPublicKey.h"
#include "features/settings/about/DeviceSettings.h"
#include "features/settings/about/QrCodeItem.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace AboutTest;

namespace {

const QString kScript = QStringLiteral(ORVEK_SOURCE_DIR "/scripts/provision-device.sh");
// The shell's account in these tests: any user whose group is not root's.
const QString kServiceUser = QStringLiteral("nobody");

ProcessResult provision(const QStringList &arguments)
{
    return run(QStringLiteral("bash"), QStringList{kScript} + arguments);
}

struct Entry
{
    QString owner;
    QString group;
    unsigned mode = 0;
    bool operator==(const Entry &other) const = default;
};

// Owner, group and permission bits as the file system holds them.
Entry entryOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const QFileInfo file(path);
    return {file.owner(), file.group(), unsigned(info.st_mode & 07777)};
}

char *toString(const Entry &entry)
{
    return qstrdup(qPrintable(QStringLiteral("%1:%2 %3").arg(entry.owner, entry.group).arg(entry.mode, 4, 8, QLatin1Char('0'))));
}

QString groupOf(const QString &user)
{
    return QString::fromUtf8(run(QStringLiteral("id"), {"-gn", user}).out).trimmed();
}

QString codeIn(const QString &settingsPath)
{
    static const QRegularExpression codeLine(QStringLiteral("^access_code=(\\d{6})$"),
                                             QRegularExpression::MultilineOption);
    return codeLine.match(QString::fromUtf8(readAll(settingsPath))).captured(1);
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A key as the cloud would hand it over, made with openssl in `dir`.
QString makeKey(const QString &dir, const QString &name, const QStringList &genpkeyOptions)
{
    const QString privatePath = dir + QStringLiteral("/") + name + QStringLiteral(".private.pem");
    const QString publicPath = dir + QStringLiteral("/") + name + QStringLiteral(".pem");
    if (run(QStringLiteral("openssl"), QStringList{"genpkey", "-out", privatePath} + genpkeyOptions).exitCode != 0
        || run(QStringLiteral("openssl"), {"pkey", "-in", privatePath, "-pubout", "-out", publicPath}).exitCode != 0)
        return {};
    return publicPath;
}

QString makeRsaKey(const QString &dir, const QString &name, int bits = 1024)
{
    return makeKey(dir, name, {"-algorithm", "RSA", "-pkeyopt", QStringLiteral("rsa_keygen_bits:%1").arg(bits)});
}

QByteArray derOf(const QString &publicKeyPem)
{
    return run(QStringLiteral("openssl"), {"pkey", "-pubin", "-in", publicKeyPem, "-outform", "DER"}).out;
}

// What a phone reads from the QR code the About page draws of `text`.
QString decodedQrCode(const QString &text, const QString &dir)
{
    QrCodeItem item;
    item.setSize(QSizeF(300, 300));
    item.setText(text);
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    const QString path = dir + QStringLiteral("/qr.png");
    if (!image.save(path))
        return {};
    const ProcessResult zbar = run(QStringLiteral("zbarimg"), {"--raw", "-q", path});
    QString decoded = QString::fromUtf8(zbar.out);
    if (decoded.endsWith(u'\n'))
        decoded.chop(1);
    return decoded;
}

// Runs `command` as the shell's account would (its user and group only).
int runAsServiceUser(const QString &command)
{
    return run(QStringLiteral("setpriv"),
               {"--reuid", kServiceUser, "--regid", groupOf(kServiceUser), "--clear-groups", "sh", "-c", command})
        .exitCode;
}

class Umask
{
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

class TestProvisionDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installsTheCloudKeyForTheShell();
    void refusesKeys_data();
    void refusesKeys();
    void generatesKeyPairWithItsPrivateHalf();
    void keepsExistingSettingsWithoutForce();
    void codePrintedOnlyOnRequest();
    void refusesBadArguments_data();
    void refusesBadArguments();

private:
    QTemporaryDir m_keys;
    QString m_cloudKey;
};

void TestProvisionDevice::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("the settings are root's: run as root (scripts/test.sh does)");
    QVERIFY(m_keys.isValid());
    m_cloudKey = makeRsaKey(m_keys.path(), QStringLiteral("cloud"));
    QVERIFY(!m_cloudKey.isEmpty());
    QVERIFY(groupOf(kServiceUser) != QStringLiteral("root"));
}

// The normal path: the cloud's key into a fresh image root, under a strict
// umask. Folders and files have the owners and modes that let the shell's
// user read and not write, the shell reads them, and the QR code it draws
// decodes to the key given.
void TestProvisionDevice::installsTheCloudKeyForTheShell()
{
    QTemporaryDir temp;
    QVERIFY(::chmod(QFile::encodeName(temp.path()).constData(), 0755) == 0);
    const QString dir = temp.filePath(QStringLiteral("image/etc/orvek-shell"));
    ProcessResult result;
    {
        Umask strict(077);
        result = provision({"--dir", dir, "--owner", kServiceUser, "--public-key", m_cloudKey, "--print-code"});
    }
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QString code = QString::fromLatin1(result.out).trimmed();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch(), result.out.constData());

    const QString group = groupOf(kServiceUser);
    QCOMPARE(entryOf(temp.filePath(QStringLiteral("image"))), (Entry{"root", "root", 0755}));
    QCOMPARE(entryOf(temp.filePath(QStringLiteral("image/etc"))), (Entry{"root", "root", 0755}));
    QCOMPARE(entryOf(dir), (Entry{"root", group, 0750}));
    QCOMPARE(entriesOf(dir), (QStringList{"cloud-public-key.pem", "device.conf"}));
    QCOMPARE(entryOf(dir + QStringLiteral("/device.conf")), (Entry{"root", group, 0640}));
    QCOMPARE(entryOf(dir + QStringLiteral("/cloud-public-key.pem")), (Entry{"root", group, 0640}));
    QCOMPARE(codeIn(dir + QStringLiteral("/device.conf")), code);
    QCOMPARE(derOf(dir + QStringLiteral("/cloud-public-key.pem")), derOf(m_cloudKey));

    // The shell's user reads both and can change neither.
    const QString conf = dir + QStringLiteral("/device.conf");
    QCOMPARE(runAsServiceUser(QStringLiteral("cat '%1' '%2/cloud-public-key.pem' > /dev/null").arg(conf, dir)), 0);
    QVERIFY(runAsServiceUser(QStringLiteral("echo >> '%1'").arg(conf)) != 0);
    QVERIFY(runAsServiceUser(QStringLiteral("touch '%1/other'").arg(dir)) != 0);
    QVERIFY(runAsServiceUser(QStringLiteral("rm -f '%1'").arg(conf)) != 0);
    QVERIFY(QFileInfo::exists(conf));

    LogCapture log;
    const DeviceSettings settings = DeviceSettings::load(conf);
    QCOMPARE(log.lines(), QStringList());
    QVERIFY(settings.acceptsAccessCode(code));
    QCOMPARE(settings.cloudQrText().size(), CloudPublicKey::kQrTextLength);

    const QString decoded = decodedQrCode(settings.cloudQrText(), temp.path());
    QCOMPARE(decoded, settings.cloudQrText());
    QString base64 = decoded;
    base64.remove(QRegularExpression(QStringLiteral("\\s")));
    QCOMPARE(QByteArray::fromBase64(base64.toLatin1()), derOf(m_cloudKey));
}

void TestProvisionDevice::refusesKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("2048-bit RSA") << "rsa2048" << "not a 1024-bit RSA key";
    QTest::newRow("EC P-256") << "ec" << "not an RSA public key";
    QTest::newRow("two keys") << "two" << "not one PEM";
    QTest::newRow("PKCS#1 RSA PUBLIC KEY") << "pkcs1" << "not one PEM";
    QTest::newRow("private key") << "private" << "not one PEM";
    QTest::newRow("garbage") << "garbage" << "not an RSA public key";
    QTest::newRow("missing file") << "missing" << "cannot read";
}

// A key the app scanning the code could not use is refused before anything
// is written.
void TestProvisionDevice::refusesKeys()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir temp;
    QString key = temp.filePath(QStringLiteral("key.pem"));
    if (kind == QStringLiteral("rsa2048")) {
        key = makeRsaKey(temp.path(), kind, 2048);
    } else if (kind == QStringLiteral("ec")) {
        key = makeKey(temp.path(), kind, {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    } else if (kind == QStringLiteral("two")) {
        QVERIFY(writeFile(key, readAll(m_cloudKey) + readAll(makeRsaKey(temp.path(), QStringLiteral("second")))));
    } else if (kind == QStringLiteral("pkcs1")) {
        const ProcessResult pkcs1 = run(QStringLiteral("openssl"), {"rsa", "-pubin", "-in", m_cloudKey, "-RSAPublicKey_out"});
        QVERIFY(pkcs1.out.startsWith("-----BEGIN RSA PUBLIC KEY-----"));
        QVERIFY(writeFile(key, pkcs1.out));
    } else if (kind == QStringLiteral("private")) {
        QVERIFY(QFile::copy(m_keys.filePath(QStringLiteral("cloud.private.pem")), key));
    } else if (kind == QStringLiteral("garbage")) {
        QVERIFY(writeFile(key, "-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n"));
    }
    QVERIFY(kind == QStringLiteral("missing") || QFileInfo::exists(key));

    const QString dir = temp.filePath(QStringLiteral("device"));
    const ProcessResult result = provision({"--dir", dir, "--owner", kServiceUser, "--public-key", key});
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QVERIFY(!QFileInfo::exists(dir));
}

// A new pair only when asked, and never without its private half: that goes
// where asked, root's and 0600, and the device gets its public half.
void TestProvisionDevice::generatesKeyPairWithItsPrivateHalf()
{
    QTemporaryDir temp;
    const QString dir = temp.filePath(QStringLiteral("device"));
    const QString privateKey = temp.filePath(QStringLiteral("private.pem"));
    const ProcessResult result = provision({"--dir", dir, "--owner", kServiceUser, "--generate-key",
                                            "--private-key-out", privateKey});
    QVERIFY2(result.exitCode == 0, result.err.constData());

    QCOMPARE(entryOf(privateKey), (Entry{"root", "root", 0600}));
    QVERIFY(readAll(privateKey).startsWith("-----BEGIN PRIVATE KEY-----"));
    QCOMPARE(entriesOf(dir), (QStringList{"cloud-public-key.pem", "device.conf"}));
    const ProcessResult derived = run(QStringLiteral("openssl"), {"pkey", "-in", privateKey, "-pubout"});
    QCOMPARE(derived.exitCode, 0);
    QCOMPARE(derived.out, readAll(dir + QStringLiteral("/cloud-public-key.pem")));
    QCOMPARE(entryOf(dir + QStringLiteral("/cloud-public-key.pem")), (Entry{"root", groupOf(kServiceUser), 0640}));
}

// Existing settings stay without --force. With it they are replaced, and a
// folder an older provisioning gave to the shell's user becomes root's again.
void TestProvisionDevice::keepsExistingSettingsWithoutForce()
{
    QTemporaryDir temp;
    const QString dir = temp.filePath(QStringLiteral("device"));
    const QString conf = dir + QStringLiteral("/device.conf");
    const QString key = dir + QStringLiteral("/cloud-public-key.pem");
    QCOMPARE(provision({"--dir", dir, "--owner", kServiceUser, "--public-key", m_cloudKey}).exitCode, 0);
    const QByteArray firstConf = readAll(conf);

    const QString otherKey = makeRsaKey(temp.path(), QStringLiteral("other"));
    const ProcessResult refused = provision({"--dir", dir, "--owner", kServiceUser, "--public-key", otherKey, "--print-code"});
    QVERIFY(refused.exitCode != 0);
    QVERIFY2(refused.err.contains("use --force"), refused.err.constData());
    QCOMPARE(refused.out, QByteArray());
    QCOMPARE(readAll(conf), firstConf);
    QCOMPARE(derOf(key), derOf(m_cloudKey));

    // As an older provisioning left it: the user's folder and files, 0700/0600.
    QCOMPARE(run(QStringLiteral("chown"), {"-R", kServiceUser, dir}).exitCode, 0);
    QCOMPARE(run(QStringLiteral("chmod"), {"0700", dir}).exitCode, 0);
    QCOMPARE(run(QStringLiteral("chmod"), {"0600", conf, key}).exitCode, 0);

    const ProcessResult forced = provision({"--dir", dir, "--owner", kServiceUser, "--public-key", otherKey, "--force"});
    QVERIFY2(forced.exitCode == 0, forced.err.constData());
    QCOMPARE(derOf(key), derOf(otherKey));
    const QString group = groupOf(kServiceUser);
    QCOMPARE(entryOf(dir), (Entry{"root", group, 0750}));
    QCOMPARE(entryOf(conf), (Entry{"root", group, 0640}));
    QCOMPARE(entryOf(key), (Entry{"root", group, 0640}));
    QCOMPARE(entriesOf(dir).size(), 2);
}

void TestProvisionDevice::codePrintedOnlyOnRequest()
{
    QTemporaryDir temp;
    const ProcessResult result = provision({"--dir", temp.path(), "--owner", kServiceUser, "--public-key", m_cloudKey});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QString code = codeIn(temp.filePath(QStringLiteral("device.conf")));
    QCOMPARE(code.size(), AccessCode::kLength);
    QVERIFY(!result.out.contains(code.toLatin1()));
    QVERIFY(!result.err.contains(code.toLatin1()));
}

void TestProvisionDevice::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString key = m_cloudKey;
    QTest::newRow("no owner") << QStringList{"--public-key", key} << "--owner USER is required";
    QTest::newRow("no owner, forced") << QStringList{"--public-key", key, "--force"} << "--owner USER is required";
    QTest::newRow("no key") << QStringList{"--owner", kServiceUser} << "--public-key FILE";
    QTest::newRow("both keys")
        << QStringList{"--owner", kServiceUser, "--public-key", key, "--generate-key", "--private-key-out", "/tmp/x.pem"}
        << "exclude each other";
    QTest::newRow("pair without its private half") << QStringList{"--owner", kServiceUser, "--generate-key"}
                                                   << "needs --private-key-out";
    QTest::newRow("private key without a pair")
        << QStringList{"--owner", kServiceUser, "--public-key", key, "--private-key-out", "/tmp/x.pem"}
        << "--generate-key only";
    QTest::newRow("unknown option") << QStringList{"--code", "123456"} << "unknown argument";
    QTest::newRow("--dir without a folder") << QStringList{"--owner", kServiceUser, "--public-key", key, "--dir"}
                                            << "Writes the device settings";
    QTest::newRow("unknown owner") << QStringList{"--owner", "no-such-user-of-this-device", "--public-key", key}
                                   << "no such user";
    QTest::newRow("private key into a missing folder")
        << QStringList{"--owner", kServiceUser, "--generate-key", "--private-key-out", "/nonexistent-folder/private.pem"}
        << "no folder";
}

void TestProvisionDevice::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir temp;
    const QString dir = temp.filePath(QStringLiteral("device"));
    // --dir first, so that a row's own --dir comes last and wins.
    const ProcessResult result = provision(QStringList{"--dir", dir} + arguments);
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QVERIFY(!QFileInfo::exists(dir));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/x.pem")));
}

QTEST_MAIN(TestProvisionDevice)
#include "tst_provision_device.moc"
