#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The grading table: label trees "single", "double" and "triple" whose
// leaves are integer scores.
class GradingTable
{
public:
    explicit GradingTable(QJsonObject table) : m_table(std::move(table)) {}

    // nullopt when the bytes do not decode to a JSON object.
    static std::optional<GradingTable> fromJson(const QByteArray &bytes);

    // Score of one symptom from its answer labels in question order. The
    // number of labels picks the tree; a path the table lacks scores 0.
    int score(const QString &symptom, const QStringList &labels) const;

    // The tree member and label path a symptom's answers are scored by;
    // nullopt when that many answers score 0 without a lookup.
    struct Path
    {
        QString member;
        QStringList labels;
    };
    static std::optional<Path> pathFor(const QString &symptom, const QStringList &labels);

    // The integer at the end of the path; nullopt when the path is missing,
    // or (with one diagnostic line) when its leaf is not an integer an int
    // can hold.
    std::optional<int> lookup(const Path &path) const;

    const QJsonObject &json() const { return m_table; }

private:
    QJsonObject m_table;
};
