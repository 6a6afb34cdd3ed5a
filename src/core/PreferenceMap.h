#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The schedule's key/value map, kept in first-write order (the order the
// file's members must keep).
class PreferenceMap
{
public:
    bool contains(const QString &key) const;
    // QJsonValue::Undefined when absent.
    QJsonValue value(const QString &key) const;
    // Absent: whenAbsent. Present but not an integer: nullopt (the read fails).
    std::optional<qint64> intValue(const QString &key, qint64 whenAbsent) const;
    // Absent: empty list. Present but not an array of strings: nullopt.
    std::optional<QStringList> stringListValue(const QString &key) const;

    // Replaces the value in place, or appends a new key at the end.
    void insert(const QString &key, const QJsonValue &value);
    QStringList keys() const;
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Compact JSON object, members in map order.
    QByteArray toCompactJson() const;
    // nullopt when the bytes are not one JSON object.
    static std::optional<PreferenceMap> fromJson(const QByteArray &bytes);

private:
    QList<std::pair<QString, QJsonValue>> m_entries;
    // Position of each key in m_entries: a file of many keys loads in
    // linear time instead of scanning the list for every key.
    QHash<QString, qsizetype> m_positions;
};
