/*
 * Accepts a PEM file with one public key and turns it into the text for the cloud QR code, or
 * refuses it with a reason. fromPem() finds the block, checks its markers and base64, and passes
 * the decoded bytes to checkedSubjectPublicKeyInfo(), which walks the DER from the outer sequence
 * down to modulus and exponent. qrLayout() then breaks the base64 into lines. The first failed
 * check ends the work, so the QR text is filled in only for a key that passed them all.
 */
#include "CloudPublicKey.h"

#include "DerReader.h"

#include <QByteArrayList>

#include <optional>

namespace {

const QByteArray kBegin = "-----BEGIN ";
const QByteArray kEnd = "-----END ";
const QByteArray kDashes = "-----";
const QByteArray kPublicKeyLabel = "PUBLIC KEY";
// rsaEncryption, 1.2.840.113549.1.1.1
const QByteArray kRsaEncryption = QByteArray::fromHex("2a864886f70d010101");
constexpr int kModulusBits = 1024;
constexpr int kBase64Length = 216;

// The label of a BEGIN or END line, shown in a log line only when it is
// short printable text.
QString printableLabel(const QByteArray &label)
{
    if (label.isEmpty() || label.size() > 40)
        return QStringLiteral("with an unreadable label");
    for (const char c : label) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned they fail the second.
        if (c < 0x20 || c > 0x7e)
            return QStringLiteral("with an unreadable label");
    }
    return QLatin1Char('"') + QString::fromLatin1(label) + QLatin1Char('"');
}

// The label of "-----BEGIN LABEL-----", or nothing when `line` is not one.
std::optional<QByteArray> markerLabel(const QByteArray &line, const QByteArray &marker)
{
    if (!line.startsWith(marker))
        return std::nullopt;
    // A marker without its closing dashes gives an empty label rather than nothing, and the
    // caller's comparison with "PUBLIC KEY" then refuses it.
    if (!line.endsWith(kDashes) || line.size() < marker.size() + kDashes.size())
        return QByteArray();
    // For "-----BEGIN PUBLIC KEY-----" this takes 26 - 11 - 5 = 10 characters from position 11.
    return line.mid(marker.size(), line.size() - marker.size() - kDashes.size());
}

// The contents of a positive INTEGER in minimal two's complement, without a
// leading zero byte; empty when it is zero, negative or not minimal.
QByteArrayView positiveMagnitude(QByteArrayView integer)
{
    if (integer.isEmpty() || (quint8(integer[0]) & 0x80))
        return {};
    if (integer[0] == 0) {
        // A leading zero is allowed only where the next byte would otherwise read as negative: 00
        // 80 gives 80, while 00 7f and a lone 00 are refused.
        if (integer.size() == 1 || !(quint8(integer[1]) & 0x80))
            return {};
        return integer.sliced(1);
    }
    return integer;
}

// Needs a non-empty magnitude, as it reads the first byte. For 01 00 01 the top byte has 1 bit, so
// the result is 2 * 8 + 1 = 17.
int bitLength(QByteArrayView magnitude)
{
    int top = 0;
    for (quint8 first = quint8(magnitude[0]); first; first >>= 1)
        ++top;
    return int(magnitude.size() - 1) * 8 + top;
}

} // namespace

CloudPublicKey CloudPublicKey::refused(const QString &why)
{
    CloudPublicKey key;
    key.m_refusal = why;
    return key;
}

CloudPublicKey CloudPublicKey::fromPem(const QByteArray &pem)
{
    // Trimming drops the carriage return of CRLF files and any indentation, so the markers can be
    // compared as plain text.
    QByteArrayList lines;
    for (const QByteArray &line : pem.split('\n'))
        lines << line.trimmed();

    // The loop runs on past the first BEGIN line so that a file with several blocks is refused
    // with their number, whatever their labels are.
    int begin = -1;
    int blocks = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(kBegin)) {
            ++blocks;
            if (begin < 0)
                begin = i;
        }
    }
    if (blocks == 0)
        return refused(QStringLiteral("no PEM block"));
    if (blocks > 1)
        return refused(QStringLiteral("%1 PEM blocks where one public key was expected").arg(blocks));

    const QByteArray label = markerLabel(lines[begin], kBegin).value_or(QByteArray());
    if (label != kPublicKeyLabel) {
        // A substring test, so that "RSA PRIVATE KEY" and "ENCRYPTED PRIVATE KEY" get this message
        // too.
        if (label.contains("PRIVATE KEY"))
            return refused(QStringLiteral("a private key (PEM block %1), not a public key; "
                                          "the private key does not belong on the device")
                               .arg(printableLabel(label)));
        return refused(QStringLiteral("PEM block %1 where \"PUBLIC KEY\" was expected")
                           .arg(printableLabel(label)));
    }
    for (int i = 0; i < begin; ++i) {
        if (!lines[i].isEmpty())
            return refused(QStringLiteral("text before the PEM block"));
    }
    int end = -1;
    // Stops at the first END line; a second one is then refused as text after the block.
    for (int i = begin + 1; i < lines.size() && end < 0; ++i) {
        if (lines[i].startsWith(kEnd))
            end = i;
    }
    if (end < 0)
        return refused(QStringLiteral("PEM block without its END line"));
    if (markerLabel(lines[end], kEnd) != label)
        return refused(QStringLiteral("PEM END line does not match its BEGIN line"));
    for (int i = end + 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            return refused(QStringLiteral("text after the PEM block"));
    }

    QByteArray body;
    for (int i = begin + 1; i < end; ++i)
        body += lines[i];
    // Only the canonical encoding of the decoded bytes is taken: this refuses
    // stray characters, missing padding and non-zero trailing bits alike.
    const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    // The byte in "QR==" encodes back as "QQ==", so only "QQ==" passes. An empty body would equal
    // its own re-encoding and needs its own test.
    if (body.isEmpty() || !decoded || decoded.decoded.toBase64() != body)
        return refused(QStringLiteral("bad base64 in the PEM block"));

    const QString problem = checkedSubjectPublicKeyInfo(decoded.decoded);
    if (!problem.isEmpty())
        return refused(problem);

    // Laid out from the decoded bytes, whatever line breaks the file had.
    const QByteArray base64 = decoded.decoded.toBase64();
    // A 1024-bit key with exponent 65537 takes 162 bytes of DER, which makes 162 / 3 * 4 = 216
    // characters. An exponent of four bytes makes 163 bytes and 220 characters, and qrLayout()
    // would silently drop the last four.
    if (base64.size() != kBase64Length)
        return refused(QStringLiteral("the key is %1 base64 characters long where the QR layout holds %2")
                           .arg(base64.size())
                           .arg(kBase64Length));
    CloudPublicKey key;
    key.m_qrText = qrLayout(base64);
    return key;
}

// Returns an empty string when the key is accepted, otherwise the reason. Each nested structure
// gets a reader of its own over its parent's contents, and each must be used up to its end, so no
// extra bytes can hide at any level.
QString CloudPublicKey::checkedSubjectPublicKeyInfo(const QByteArray &der)
{
    const auto notDer = [](const DerReader &reader) {
        return QStringLiteral("not a SubjectPublicKeyInfo: %1").arg(reader.error());
    };
    DerReader outer(der);
    const auto info = outer.read(DerReader::Sequence);
    if (!info)
        return notDer(outer);
    if (!outer.atEnd())
        return QStringLiteral("bytes after the SubjectPublicKeyInfo");

    DerReader fields(*info);
    const auto algorithm = fields.read(DerReader::Sequence);
    const auto keyBits = fields.read(DerReader::BitString);
    if (!algorithm || !keyBits)
        return notDer(fields);
    if (!fields.atEnd())
        return QStringLiteral("more fields than a SubjectPublicKeyInfo has");

    DerReader algorithmFields(*algorithm);
    const auto oid = algorithmFields.read(DerReader::ObjectIdentifier);
    if (!oid)
        return notDer(algorithmFields);
    // Compared before the parameters are read, so a key of another kind is refused by its
    // algorithm and not for parameters that RSA does not have.
    if (*oid != kRsaEncryption) {
        const QString name = DerReader::objectIdentifierText(*oid);
        return QStringLiteral("not an RSA key (algorithm %1)")
            .arg(name.isEmpty() ? QStringLiteral("unreadable") : name);
    }
    const auto parameters = algorithmFields.read(DerReader::Null);
    if (!parameters || !parameters->isEmpty() || !algorithmFields.atEnd())
        return QStringLiteral("RSA algorithm parameters other than NULL");

    // The key is a BIT STRING of whole bytes: its first byte counts the
    // unused bits at the end, which must be none.
    if (keyBits->isEmpty() || (*keyBits)[0] != 0)
        return QStringLiteral("key BIT STRING with unused bits");
    // Behind the count byte the bit string holds a complete DER structure, read afresh from its
    // own start.
    DerReader keyOuter(keyBits->sliced(1));
    const auto rsaKey = keyOuter.read(DerReader::Sequence);
    if (!rsaKey)
        return notDer(keyOuter);
    if (!keyOuter.atEnd())
        return QStringLiteral("bytes after the RSA key");
    DerReader rsaFields(*rsaKey);
    const auto modulus = rsaFields.read(DerReader::Integer);
    const auto exponent = rsaFields.read(DerReader::Integer);
    if (!modulus || !exponent)
        return notDer(rsaFields);
    if (!rsaFields.atEnd())
        return QStringLiteral("more fields than an RSA public key has");

    const QByteArrayView modulusMagnitude = positiveMagnitude(*modulus);
    if (modulusMagnitude.isEmpty())
        return QStringLiteral("RSA modulus not a minimally encoded positive integer");
    // Counted in bits because the byte length is too coarse: 128 bytes starting with 80 have 127 *
    // 8 + 8 = 1024 bits, but starting with 7f only 1023.
    if (const int bits = bitLength(modulusMagnitude); bits != kModulusBits)
        return QStringLiteral("a %1-bit RSA key where %2 bits were expected").arg(bits).arg(kModulusBits);
    const QByteArrayView exponentMagnitude = positiveMagnitude(*exponent);
    if (exponentMagnitude.isEmpty())
        return QStringLiteral("RSA exponent not a minimally encoded positive integer");
    // The bytes are big-endian, so the last one decides whether the number is odd. 65537 is 01 00
    // 01 and passes; a single 01 is refused.
    if (!(quint8(exponentMagnitude.back()) & 1) || (exponentMagnitude.size() == 1 && exponentMagnitude[0] == 1))
        return QStringLiteral("RSA exponent not odd and greater than 1");
    return {};
}

QString CloudPublicKey::qrLayout(const QByteArray &base64)
{
    // Cuts the text at 64, 128 and 192, leaving 24 characters for the last line. With three line
    // breaks and 24 + 18 + 18 spaces, 216 characters become 279. mid() clips without complaint, so
    // the length has to be checked beforehand.
    const QString text = QString::fromLatin1(base64);
    return text.mid(0, 64) + QLatin1Char('\n') + QString(24, QLatin1Char(' ')) + text.mid(64, 64)
        + QLatin1Char('\n') + QString(18, QLatin1Char(' ')) + text.mid(128, 64) + QLatin1Char('\n')
        + QString(18, QLatin1Char(' ')) + text.mid(192, 24);
}
