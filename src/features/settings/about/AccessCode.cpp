/*
 * Turns text into a set access code, or into an unset one whose problem() names the first check
 * that failed.
 */
#include "AccessCode.h"

AccessCode AccessCode::parse(QStringView text)
{
    AccessCode code;
    if (text.isEmpty()) {
        code.m_problem = QStringLiteral("is empty");
        return code;
    }
    // Only ASCII digits: other scripts' digits cannot be typed on the keypad.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            code.m_problem = QStringLiteral("holds a character other than the digits 0-9");
            return code;
        }
    }
    // Checked after the characters, so "12a" is reported for its letter and "123" for its length.
    if (text.size() != kLength) {
        code.m_problem = QStringLiteral("is not exactly %1 digits long").arg(kLength);
        return code;
    }
    for (int i = 0; i < kLength; ++i)
        code.m_digits[size_t(i)] = text[i].unicode();
    // Set last: the early returns above leave a code that matches nothing.
    code.m_set = true;
    return code;
}
