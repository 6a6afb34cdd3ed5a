/*
 * Decides whether a passphrase fits a profile's key management and words the matching hint. The
 * hints spell their limits out as text, so a changed length constant needs its hint changed as
 * well.
 */
#include "WifiPassphrase.h"

#include <algorithm>

namespace WifiPassphrase {

namespace {

bool isPrintableAscii(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() <= 0x7e;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

bool isValid(const QString &passphrase)
{
    const qsizetype length = passphrase.size();
    // 64 lies just above maxLength, so text of that length is judged as a key alone: one character
    // that is not a hexadecimal digit refuses it.
    if (length == hexKeyLength)
        return std::all_of(passphrase.cbegin(), passphrase.cend(), isHexDigit);
    // Counted in UTF-16 units: anything outside ASCII fails the check anyway.
    return length >= minLength && length <= maxLength
        && std::all_of(passphrase.cbegin(), passphrase.cend(), isPrintableAscii);
}

bool isValidFor(const QString &passphrase, const QString &keyManagement)
{
    if (keyManagement == saeKeyManagement)
        return !passphrase.isEmpty();
    return isValid(passphrase);
}

QString requirement()
{
    return QStringLiteral("8 to 63 characters, or 64 hexadecimal digits");
}

QString requirementFor(const QString &keyManagement)
{
    return keyManagement == saeKeyManagement ? QStringLiteral("At least one character") : requirement();
}

} // namespace WifiPassphrase
