/*
 * Turns one catalogue option from JSON into a Choices value, reads its colour literal on demand
 * and prints it for diagnostics. fromJson stops at the first wrong member and returns nullopt, so
 * a caller gets a complete option or none. The colour text is kept unparsed: a bad literal does
 * not fail the load but shows up later as nullopt from colorArgb().
 */
#include "Choices.h"

#include <QJsonObject>
#include <QStringList>

namespace {

QString orNull(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

// Reads an optional text member: absent or null gives nullopt; any other
// non-string type is an error.
bool readOptionalText(const QJsonObject &object, const QString &key,
                      std::optional<QString> &out, QString *error)
{
    const QJsonValue value = object.value(key);
    // out is left untouched, so the member stays nullopt; an empty string, by contrast, is stored
    // as present text.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        if (error)
            *error = QStringLiteral("option member \"%1\" is not a string").arg(key);
        return false;
    }
    out = value.toString();
    return true;
}

// Plain ASCII only; QChar's own digit test would also take digits of other scripts.
bool isAsciiHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    return value.toVariant().toString();
}

} // namespace

std::optional<Choices> Choices::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("option is not an object");
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    Choices choice;
    const QJsonValue label = object.value(QStringLiteral("label"));
    if (!label.isString()) {
        if (error)
            *error = QStringLiteral("option without a \"label\" string");
        return std::nullopt;
    }
    choice.label = label.toString();
    // The chain stops at the first bad member, so the error names that one. A colour written as a
    // JSON number fails here, as only strings pass.
    if (!readOptionalText(object, QStringLiteral("icon"), choice.icon, error)
        || !readOptionalText(object, QStringLiteral("color"), choice.color, error)
        || !readOptionalText(object, QStringLiteral("next"), choice.next, error))
        return std::nullopt;

    const QJsonValue reset = object.value(QStringLiteral("reset"));
    // An empty array still counts as present and makes the option exclusive.
    if (reset.isArray()) {
        choice.reset = reset.toArray();
    } else if (!reset.isUndefined() && !reset.isNull()) {
        if (error)
            *error = QStringLiteral("option member \"reset\" is not an array");
        return std::nullopt;
    }
    return choice;
}

std::optional<quint32> Choices::colorArgb() const
{
    if (!color)
        return std::nullopt;
    return parseColor(*color);
}

std::optional<quint32> Choices::parseColor(const QString &literal)
{
    QString text = literal.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text = text.mid(1);
    }
    // Blank text or a lone sign ends here; a second sign fails the digit checks below.
    if (text.isEmpty())
        return std::nullopt;

    bool ok = false;
    quint64 magnitude = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        // toULongLong would accept a second prefix or blanks; insist on digits.
        for (const QChar c : digits) {
            if (!isAsciiHexDigit(c))
                return std::nullopt;
        }
        magnitude = digits.toULongLong(&ok, 16);
    } else {
        for (const QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        magnitude = text.toULongLong(&ok, 10);
    }
    // Also catches a bare "0x" and numbers too big for 64 bits.
    if (!ok)
        return std::nullopt;
    // Negates in unsigned arithmetic, which cannot overflow: "-1" has magnitude 1, ~1 + 1 is all
    // ones, and the low 32 bits are 0xFFFFFFFF. Larger values wrap: 4294967296 gives 0.
    const quint64 value = negative ? (~magnitude + 1) : magnitude;
    return quint32(value & 0xFFFFFFFFu);
}

QString Choices::toString() const
{
    // A missing reset prints null and an empty one [], so exclusivity can be read from the text.
    QString resetText = QStringLiteral("null");
    if (reset) {
        QStringList items;
        for (const QJsonValue &item : *reset)
            items << jsonText(item);
        resetText = QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return QStringLiteral("icon: ") + orNull(icon) + QStringLiteral(",color: ") + orNull(color)
        + QStringLiteral(",label: ") + label + QStringLiteral(", next: ") + orNull(next)
        + QStringLiteral(", reset: ") + resetText;
}
