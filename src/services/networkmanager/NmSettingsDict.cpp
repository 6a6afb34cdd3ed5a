/*
 * Lookups and text conversion shared by the section readers. Both searches are linear, because the
 * lists keep their order and may hold duplicates, of which the first wins. nmRequiredText() and
 * nmOptionalText() find a key and pass its value through nmValueText(), so a value of another type
 * is turned into text instead of being refused; nmOptionalBoolIsValid() is the one that tests a
 * type.
 */
#include "NmSettingsDict.h"

#include <QStringList>

// The pointer refers into `entries` and lasts only until that list is changed or destroyed.
const QVariant *NmSettingsSection::value(const QString &key) const
{
    for (const NmSettingsEntry &entry : entries) {
        if (entry.key == key)
            return &entry.value;
    }
    return nullptr;
}

const NmSettingsSection *section(const NmSettingsDict &settings, const QString &name)
{
    for (const NmSettingsSection &s : settings) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

QString nmValueText(const QVariant &value)
{
    switch (value.typeId()) {
    // An invalid QVariant gives a null string, which nmRequiredText() still counts as present.
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // QVariant would show these as characters; D-Bus bytes are numbers.
    case QMetaType::UChar:
        return QString::number(value.value<uchar>());
    case QMetaType::SChar:
        return QString::number(value.value<signed char>());
    case QMetaType::Char:
        return QString::number(int(value.value<char>()));
    case QMetaType::QByteArray: {
        // The cast to uchar avoids negative numbers where char is signed: bytes 41 FF give "[65,
        // 255]".
        QStringList items;
        for (const char byte : value.toByteArray())
            items << QString::number(uchar(byte));
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    }
    case QMetaType::QStringList:
        return u'[' + value.toStringList().join(QStringLiteral(", ")) + u']';
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << nmValueText(item);
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    }
    case QMetaType::QVariantMap: {
        QStringList items;
        // toMap() returns a temporary, so it is held in a variable for as long as the iterators
        // are used. Entries come out sorted by key.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items << it.key() + QStringLiteral(": ") + nmValueText(it.value());
        return u'{' + items.join(QStringLiteral(", ")) + u'}';
    }
    default:
        return value.toString();
    }
}

void setNmSettingsError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

std::optional<QString> nmRequiredText(const NmSettingsSection &section, const QString &key, QString *error)
{
    const QVariant *value = section.value(key);
    if (!value) {
        setNmSettingsError(error, QStringLiteral("key \"%1\" is missing in section \"%2\"").arg(key, section.name));
        return std::nullopt;
    }
    return nmValueText(*value);
}

std::optional<QString> nmOptionalText(const NmSettingsSection &section, const QString &key)
{
    const QVariant *value = section.value(key);
    if (!value)
        return std::nullopt;
    return nmValueText(*value);
}

bool nmOptionalBoolIsValid(const NmSettingsSection &section, const QString &key, QString *error)
{
    const QVariant *value = section.value(key);
    // No conversion is tried: the number 1 or the string "true" does not pass.
    if (!value || value->typeId() == QMetaType::Bool)
        return true;
    setNmSettingsError(error,
                       QStringLiteral("key \"%1\" in section \"%2\" is not a boolean").arg(key, section.name));
    return false;
}
