// The schedule file's decoder on any bytes. It accepts exactly what Qt reads
// as one JSON object, keeps every member once in the order of the text, and
// what it writes reads back to the same keys, order and values.
#include "core/PreferenceMap.h"
#include "FuzzCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiHash>
#include <QSet>

#include <cstdint>

namespace {

// The top-level member names of a JSON text Qt has accepted, in the order
// they appear: a reference read made without the decoder's own scanner.
class MemberNames
{
public:
    explicit MemberNames(const QByteArray &text) : m_text(text) {}

    QStringList read()
    {
        QStringList names;
        // Qt's parser skips a leading byte order mark.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
        space();
        expect('{');
        space();
        if (peek() == '}')
            return names;
        while (true) {
            space();
            const qsizetype start = m_pos;
            string();
            names << QJsonDocument::fromJson('[' + m_text.mid(start, m_pos - start) + ']').array().at(0).toString();
            space();
            expect(':');
            value();
            space();
            if (peek() != ',')
                return names;
            ++m_pos;
        }
    }

private:
    char peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : '\0'; }
    void expect(char c)
    {
        FUZZ_CHECK(peek() == c, "reference read: the accepted text is not JSON");
        ++m_pos;
    }
    void space()
    {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            ++m_pos;
    }
    void string()
    {
        expect('"');
        while (peek() != '"') {
            FUZZ_CHECK(m_pos < m_text.size(), "reference read: unterminated string");
            m_pos += peek() == '\\' ? 2 : 1;
        }
        ++m_pos;
    }
    void value()
    {
        space();
        const char c = peek();
        if (c == '"') {
            string();
        } else if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++m_pos;
            space();
            if (peek() == close) {
                ++m_pos;
                return;
            }
            while (true) {
                if (c == '{') {
                    space();
                    string();
                    space();
                    expect(':');
                }
                value();
                space();
                if (peek() == close) {
                    ++m_pos;
                    return;
                }
                expect(',');
            }
        } else {
            // A number, true, false or null.
            while (m_pos < m_text.size() && !QByteArray(",]} \t\n\r").contains(peek()))
                ++m_pos;
        }
    }

    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

// Values compared as Qt hands them out. Qt 6.4 drops a U+FEFF that starts a
// string when it gives the string out, so such a string is written back
// without it, and QJsonValue's own comparison of containers still sees it.
void checkSameMap(const PreferenceMap &a, const PreferenceMap &b, const char *what)
{
    FUZZ_CHECK(a.keys() == b.keys(), what);
    for (const QString &key : a.keys())
        FUZZ_CHECK(a.value(key).toVariant() == b.value(key).toVariant(), what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Not copied: a read past the end of the bytes is caught.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<PreferenceMap> map = PreferenceMap::fromJson(bytes);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const bool oneObject = error.error == QJsonParseError::NoError && document.isObject();
    FUZZ_CHECK(map.has_value() == oneObject, "accepted exactly when the bytes are one JSON object");
    if (!map)
        return 0;

    const QJsonObject object = document.object();
    const QStringList keys = map->keys();
    FUZZ_CHECK(QSet<QString>(keys.begin(), keys.end()).size() == keys.size(), "every key once");
    // Two members can come out under one name (Qt drops a U+FEFF that starts
    // a name); the map holds one of their values.
    QMultiHash<QString, QJsonValue> members;
    for (auto it = object.begin(); it != object.end(); ++it)
        members.insert(it.key(), it.value());
    FUZZ_CHECK(keys.size() == members.uniqueKeys().size(), "every member kept");
    for (const QString &name : members.uniqueKeys()) {
        FUZZ_CHECK(map->contains(name), "every member kept");
        FUZZ_CHECK(members.values(name).contains(map->value(name)), "values as Qt reads them");
    }
    // With duplicate names Qt keeps one of the values; the order is then
    // that of the first appearance.
    QStringList firstAppearance;
    for (const QString &name : MemberNames(bytes).read()) {
        if (!firstAppearance.contains(name))
            firstAppearance << name;
    }
    FUZZ_CHECK(keys == firstAppearance, "keys in the order of the text");

    const QByteArray written = map->toCompactJson();
    const std::optional<PreferenceMap> again = PreferenceMap::fromJson(written);
    FUZZ_CHECK(again.has_value(), "what is written reads back");
    checkSameMap(*map, *again, "written and read back: same keys, order and values");
    // Not always the same bytes again: Qt writes a nested object's members
    // sorted by their names as read, and a name read with a plain U+FEFF in
    // front is written without it, so it sorts elsewhere the next time.

    // A member set again keeps its place; a new one goes last.
    PreferenceMap edited = *map;
    if (!keys.isEmpty())
        edited.insert(keys.first(), QJsonValue(QStringLiteral("changed")));
    edited.insert(QStringLiteral("\x01new"), QJsonValue(1));
    QStringList expected = keys;
    if (!keys.contains(QStringLiteral("\x01new")))
        expected << QStringLiteral("\x01new");
    FUZZ_CHECK(edited.keys() == expected, "an insert keeps the order");
    return 0;
}
