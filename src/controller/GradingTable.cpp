/*
 * Scores a symptom's answer labels against a nested JSON table. score() has pathFor() pick a
 * top-level member and the labels to descend by, then lookup() walks the objects down to a number.
 * Failure at either step gives 0, so a caller cannot tell it from a stored 0.
 */
#include "GradingTable.h"

#include <QJsonDocument>
#include <cmath>

std::optional<GradingTable> GradingTable::fromJson(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return GradingTable(document.object());
}

std::optional<GradingTable::Path> GradingTable::pathFor(const QString &symptom,
                                                        const QStringList &labels)
{
    switch (labels.size()) {
    case 1:
        return Path{QStringLiteral("single"), labels};
    case 2:
        // Pain's first answer (where) is not scored, only how strong it is.
        if (symptom == QLatin1String("Pain"))
            return Path{QStringLiteral("single"), labels.mid(1)};
        return Path{QStringLiteral("double"), labels};
    case 3:
        return Path{QStringLiteral("triple"), labels};
    case 4:
        // The first of four labels is not scored: {a, b, c, d} is looked up as triple, b, c, d.
        return Path{QStringLiteral("triple"), labels.mid(1)};
    default:
        return std::nullopt;
    }
}

std::optional<int> GradingTable::lookup(const Path &path) const
{
    // A missing member or label yields Undefined, which the type checks below turn into nullopt.
    QJsonValue node = m_table.value(path.member);
    for (const QString &label : path.labels) {
        if (!node.isObject())
            return std::nullopt;
        node = node.toObject().value(label);
    }
    if (!node.isDouble())
        return std::nullopt;
    const double value = node.toDouble();
    // 2.0 passes as 2; 2.5 is refused, not rounded.
    if (value != std::floor(value))
        return std::nullopt;
    return int(value);
}

int GradingTable::score(const QString &symptom, const QStringList &labels) const
{
    const std::optional<Path> path = pathFor(symptom, labels);
    if (!path)
        return 0;
    return lookup(*path).value_or(0);
}
