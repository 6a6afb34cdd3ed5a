/*
 * Scores a symptom by walking a JSON tree: score() has pathFor() choose the tree and labels from
 * the number of answers, then lookup() follows the labels down to a leaf. A missing path and an
 * unsupported number of answers both end as 0, so a caller of score() cannot tell them from a real
 * 0.
 */
#include "GradingTable.h"

#include "core/Diagnostics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace {

// A whole number an int holds; converting anything else (3000000000,
// -1e300, NaN) to int is undefined.
std::optional<int> asScore(const QJsonValue &leaf)
{
    if (!leaf.isDouble())
        return std::nullopt;
    const double value = leaf.toDouble();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(value >= double(std::numeric_limits<int>::min()) && value <= double(std::numeric_limits<int>::max())))
        return std::nullopt;
    if (value != std::floor(value))
        return std::nullopt;
    return int(value);
}

QString jsonText(const QJsonValue &value)
{
    // QJsonDocument takes just an array or object at the top, so the value is wrapped and the
    // brackets cut off again: [2.5] becomes 2.5.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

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
        // Four labels A, B, C, D are looked up as B, C, D; the first is not scored.
        return Path{QStringLiteral("triple"), labels.mid(1)};
    default:
        return std::nullopt;
    }
}

std::optional<int> GradingTable::lookup(const Path &path) const
{
    QJsonValue node = m_table.value(path.member);
    for (const QString &label : path.labels) {
        if (!node.isObject())
            return std::nullopt;
        // A missing key gives an undefined value, which fails isObject() at the next label or the
        // check after the loop.
        node = node.toObject().value(label);
    }
    if (node.isUndefined())
        return std::nullopt;
    // Stopping at a subtree also ends in the report below, since an object is no score.
    const std::optional<int> score = asScore(node);
    if (!score) {
        // The path is there but its leaf is no score: a fault in the table.
        QStringList where{path.member};
        where += path.labels;
        diagnostic(QStringLiteral("Grading table: the score at \"%1\" is not an integer: %2")
                       .arg(where.join(QStringLiteral("\" > \"")), jsonText(node)));
    }
    return score;
}

int GradingTable::score(const QString &symptom, const QStringList &labels) const
{
    const std::optional<Path> path = pathFor(symptom, labels);
    if (!path)
        return 0;
    return lookup(*path).value_or(0);
}
