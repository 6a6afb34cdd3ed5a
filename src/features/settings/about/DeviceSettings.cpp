/*
 * Turns the settings file into an access code and the text of the cloud QR code. load() first
 * collects the raw values from all lines, then judges each of the two on its own, so a bad key
 * does not cost the access code or the other way round. Whatever fails is logged and leaves its
 * member at the default.
 */
#include "DeviceSettings.h"

#include "CloudPublicKey.h"
#include "core/Diagnostics.h"
#include "SmallFile.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

const QByteArray kAccessCodeKey = "access_code";
const QByteArray kCloudPublicKeyKey = "cloud_public_key";

// A key is named in a log line only when it cannot be holding a code.
QString unknownKey(const QByteArray &key)
{
    // Digits do not match, so a line such as 123456=x is logged as a plain "unknown key". The cap
    // of 40 characters keeps the log line short.
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z_]{1,40}$"));
    const QString text = QString::fromLatin1(key);
    return letters.match(text).hasMatch() ? QStringLiteral("unknown key \"%1\"").arg(text)
                                          : QStringLiteral("unknown key");
}

} // namespace

QString DeviceSettings::defaultPath()
{
    // A variable that is set but empty counts as not set.
    const QString overridden = qEnvironmentVariable("ORVEK_DEVICE_SETTINGS");
    return overridden.isEmpty() ? QStringLiteral("/etc/orvek-shell/device.conf") : overridden;
}

DeviceSettings DeviceSettings::load(const QString &path)
{
    DeviceSettings settings;
    const auto log = [&path](const QString &problem) {
        // Both texts go into one arg() call, so a "%2" inside the path is not taken for a
        // placeholder.
        diagnostic(QStringLiteral("Device settings %1: %2").arg(path, problem));
    };

    const SmallFile file = SmallFile::read(path);
    if (!file.ok()) {
        log(QStringLiteral("%1; every access code is refused and there is no cloud QR code")
                .arg(file.problem()));
        return settings;
    }

    // Optional, to tell a missing key from one with an empty value: "access_code=" is present and
    // goes on to the parser.
    std::optional<QByteArray> codeText;
    std::optional<QByteArray> keyPath;
    bool codeTwice = false;
    bool keyTwice = false;
    const QByteArrayList lines = file.bytes().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also takes off the carriage return of a file saved with CRLF line ends.
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The first '=' splits the line, so a value may itself contain one.
        const qsizetype equals = line.indexOf('=');
        // The line itself is never quoted: it may be a mistyped code.
        if (equals < 0) {
            log(QStringLiteral("line %1 is not key=value; ignored").arg(i + 1));
            continue;
        }
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == kAccessCodeKey) {
            // Once set, the flag stays. A repeated key is refused below even when both values
            // agree, so no line silently wins over another.
            codeTwice = codeTwice || codeText.has_value();
            codeText = value;
        } else if (key == kCloudPublicKeyKey) {
            keyTwice = keyTwice || keyPath.has_value();
            keyPath = value;
        } else {
            log(QStringLiteral("line %1: %2; ignored").arg(i + 1).arg(unknownKey(key)));
        }
    }

    if (!codeText) {
        log(QStringLiteral("no access_code; every access code is refused"));
    } else if (codeTwice) {
        log(QStringLiteral("access_code set more than once; every access code is refused"));
    } else {
        settings.m_accessCode = AccessCode::parse(QString::fromUtf8(*codeText));
        if (!settings.m_accessCode.isSet())
            log(QStringLiteral("access_code %1; every access code is refused")
                    .arg(settings.m_accessCode.problem()));
    }

    if (!keyPath) {
        log(QStringLiteral("no cloud_public_key; there is no cloud QR code"));
    } else if (keyTwice) {
        log(QStringLiteral("cloud_public_key set more than once; there is no cloud QR code"));
    } else if (keyPath->isEmpty()) {
        log(QStringLiteral("cloud_public_key is empty; there is no cloud QR code"));
    } else {
        // An absolute key path is used unchanged; "cloud.pem" beside /etc/orvek-shell/device.conf
        // becomes /etc/orvek-shell/cloud.pem.
        const QString pemPath = QDir(QFileInfo(path).absolutePath()).filePath(QString::fromUtf8(*keyPath));
        const SmallFile pem = SmallFile::read(pemPath);
        const CloudPublicKey key = pem.ok() ? CloudPublicKey::fromPem(pem.bytes()) : CloudPublicKey();
        // The read problem is tested first: a file that was not read leaves a default key, which
        // has no refusal text to log.
        if (!pem.ok())
            log(QStringLiteral("cloud public key %1: %2; there is no cloud QR code").arg(pemPath, pem.problem()));
        else if (!key.isValid())
            log(QStringLiteral("cloud public key %1 refused: %2; there is no cloud QR code")
                    .arg(pemPath, key.refusal()));
        else
            settings.m_cloudQrText = key.qrText();
    }
    return settings;
}

bool DeviceSettings::acceptsAccessCode(const QString &entered) const
{
    return m_accessCode.matches(entered);
}

QString DeviceSettings::cloudQrText() const
{
    return m_cloudQrText;
}
