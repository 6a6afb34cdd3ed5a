#include "PreferenceMap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariant>

namespace {

// The JSON text of one value, compact. QJsonDocument only serialises
// containers, so wrap the value in an array and strip the brackets.
QByteArray encodeValue(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Qt drops a U+FEFF that starts a string it reads as plain UTF-8 but
    // keeps an escaped one: written escaped, every string reads back whole.
    return wrapped.mid(1, wrapped.size() - 2).replace("\xEF\xBB\xBF", "\\ufeff");
}

qsizetype skipSpace(const QByteArray &bytes, qsizetype pos)
{
    while (pos < bytes.size()) {
        const char c = bytes.at(pos);
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        ++pos;
    }
    return pos;
}

// Position just past the string literal that starts at pos (on its quote).
qsizetype skipString(const QByteArray &bytes, qsizetype pos)
{
    ++pos;
    while (pos < bytes.size()) {
        const char c = bytes.at(pos);
        if (c == '\\')
            pos += 2;
        else if (c == '"')
            return pos + 1;
        else
            ++pos;
    }
    return pos;
}

// Position just past the value that starts at pos.
qsizetype skipValue(const QByteArray &bytes, qsizetype pos)
{
    int depth = 0;
    while (pos < bytes.size()) {
        const char c = bytes.at(pos);
        if (c == '"') {
            pos = skipString(bytes, pos);
            if (depth == 0)
                return pos;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return pos;
            if (--depth == 0)
                return pos + 1;
        } else if (depth == 0 && c == ',') {
            return pos;
        }
        ++pos;
    }
    return pos;
}

// The member names of a valid top-level JSON object, in the order they
// appear in the text. QJsonObject sorts its keys, so the file's order has
// to be read from the text itself.
QStringList memberOrder(const QByteArray &bytes)
{
    QStringList names;
    // Qt's parser skips a UTF-8 byte order mark before the text.
    const qsizetype start = bytes.size() > 3 && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype pos = skipSpace(bytes, start) + 1; // past '{'
    while (true) {
        pos = skipSpace(bytes, pos);
        if (pos >= bytes.size() || bytes.at(pos) != '"')
            break;
        const qsizetype end = skipString(bytes, pos);
        const QByteArray literal = '[' + bytes.mid(pos, end - pos) + ']';
        names.append(QJsonDocument::fromJson(literal).array().at(0).toString());
        pos = skipSpace(bytes, end) + 1; // past ':'
        pos = skipValue(bytes, skipSpace(bytes, pos));
        pos = skipSpace(bytes, pos);
        if (pos >= bytes.size() || bytes.at(pos) != ',')
            break;
        ++pos;
    }
    return names;
}

} // namespace

bool PreferenceMap::contains(const QString &key) const
{
    return m_positions.contains(key);
}

QJsonValue PreferenceMap::value(const QString &key) const
{
    const auto it = m_positions.constFind(key);
    if (it == m_positions.constEnd())
        return QJsonValue(QJsonValue::Undefined);
    return m_entries.at(*it).second;
}

std::optional<qint64> PreferenceMap::intValue(const QString &key, qint64 whenAbsent) const
{
    if (!contains(key))
        return whenAbsent;
    // Only a JSON integer qualifies; 1.5, "12" or 1e3 make the read fail.
    const QVariant variant = value(key).toVariant();
    if (variant.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return variant.toLongLong();
}

std::optional<QStringList> PreferenceMap::stringListValue(const QString &key) const
{
    if (!contains(key))
        return QStringList();
    const QJsonValue stored = value(key);
    if (!stored.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : stored.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

void PreferenceMap::insert(const QString &key, const QJsonValue &value)
{
    const auto it = m_positions.constFind(key);
    if (it != m_positions.constEnd()) {
        m_entries[*it].second = value;
        return;
    }
    m_positions.insert(key, m_entries.size());
    m_entries.append({key, value});
}

QStringList PreferenceMap::keys() const
{
    QStringList names;
    names.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        names.append(entry.first);
    return names;
}

QByteArray PreferenceMap::toCompactJson() const
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &entry : m_entries) {
        if (!first)
            out += ',';
        first = false;
        out += encodeValue(entry.first);
        out += ':';
        out += encodeValue(entry.second);
    }
    out += '}';
    return out;
}

std::optional<PreferenceMap> PreferenceMap::fromJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Values as the object iterates them: a lookup by name misses a key
    // whose text starts with U+FEFF, which Qt drops when it hands the key out.
    QHash<QString, QJsonValue> members;
    for (auto it = object.begin(); it != object.end(); ++it)
        members.insert(it.key(), it.value());
    PreferenceMap map;
    for (const QString &name : memberOrder(bytes)) {
        const auto member = members.constFind(name);
        if (member != members.constEnd() && !map.contains(name))
            map.insert(name, *member);
    }
    // Safety net: anything the scan missed still loads, in sorted order.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!map.contains(it.key()))
            map.insert(it.key(), it.value());
    }
    return map;
}
