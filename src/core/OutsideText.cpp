/*
 * Prepares outside text for display. shown() first bounds the text with cut(), then filters it
 * unit by unit between two isolate marks of its own. Cutting first keeps the filter's work within
 * maxLength, however long the input.
 */
#include "OutsideText.h"

namespace {

constexpr char16_t replacement = 0xFFFD;
constexpr char16_t ellipsis = 0x2026;
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Characters that change the order in which the text around them is drawn.
bool isDirectionFormat(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
        || c == 0x061C;
}

} // namespace

namespace OutsideText {

QString cut(const QString &text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    // The text is longer than max here, so text.at(end) below stays in range. A negative max
    // yields an empty string.
    qsizetype end = qMax<qsizetype>(max, 0);
    // Half a pair would show as a box: the whole pair goes.
    if (end > 0 && QChar::isHighSurrogate(text.at(end - 1).unicode()) && QChar::isLowSurrogate(text.at(end).unicode()))
        --end;
    return text.left(end);
}

QString shown(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString bounded = cut(text);
    QString result;
    result.reserve(bounded.size() + 3);
    result.append(QChar(firstStrongIsolate));
    for (qsizetype i = 0; i < bounded.size(); ++i) {
        const char16_t c = bounded.at(i).unicode();
        // A whole surrogate pair is copied in one step; a lone half falls through and becomes
        // U+FFFD.
        if (QChar::isHighSurrogate(c) && i + 1 < bounded.size() && QChar::isLowSurrogate(bounded.at(i + 1).unicode())) {
            result.append(bounded.at(i)).append(bounded.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(c) || isControl(c)) {
            result.append(QChar(replacement));
        } else if (!isDirectionFormat(c)) {
            result.append(QChar(c));
        }
    }
    // Compares input lengths, not result's: dropped direction marks alone must not add an
    // ellipsis.
    if (bounded.size() < text.size())
        result.append(QChar(ellipsis));
    result.append(QChar(popDirectionalIsolate));
    return result;
}

} // namespace OutsideText
