/*
 * Feeds the rows of available networks to a QML view and updates them with as few change signals
 * as it can. show() compares the new rows with the held ones, reports each difference, then adds
 * or removes rows at the end. data() answers from the same rows, except for the spinner, which it
 * works out from m_connecting on each read.
 */
#include "WifiNetworkListModel.h"

#include "core/OutsideText.h"

#include <algorithm>

int WifiNetworkListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WifiNetworkListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case LabelRole:
        return row.a();
    case ShownLabelRole:
        return OutsideText::shown(row.a());
    case StrengthRole:
        return row.b().a();
    case SecuredRole:
        return row.b().b();
    case SpinningRole:
        // Worked out here rather than stored in the row, so show() has to look for spinner changes
        // separately.
        return m_connecting.has_value() && *m_connecting == row.a();
    default:
        return {};
    }
}

QHash<int, QByteArray> WifiNetworkListModel::roleNames() const
{
    return { { LabelRole, "label" }, { StrengthRole, "strength" }, { SecuredRole, "secured" },
             { SpinningRole, "spinning" }, { ShownLabelRole, "shownLabel" } };
}

void WifiNetworkListModel::show(const QList<Row> &rows, const std::optional<QString> &connecting)
{
    // Rows change in place and only the tail grows or shrinks, so a view
    // keeps its delegates and where it was scrolled across scans.
    const auto spinning = [](const std::optional<QString> &connecting, const Row &row) {
        return connecting.has_value() && *connecting == row.a();
    };
    // The old value is kept for the comparison, while m_connecting is already new when dataChanged
    // makes a view call data().
    const std::optional<QString> before = m_connecting;
    m_connecting = connecting;
    // Going from 5 rows to 3 compares rows 0 to 2 and then removes 3 to 4; going from 3 to 5
    // inserts 3 to 4.
    const qsizetype kept = std::min(m_rows.size(), rows.size());
    for (qsizetype i = 0; i < kept; ++i) {
        // Must be read before m_rows[i] is overwritten below.
        const bool spinnerChanged = spinning(before, m_rows.at(i)) != spinning(connecting, rows.at(i));
        if (m_rows.at(i) != rows.at(i)) {
            m_rows[i] = rows.at(i);
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        } else if (spinnerChanged) {
            Q_EMIT dataChanged(index(int(i)), index(int(i)), { SpinningRole });
        }
    }
    if (rows.size() > m_rows.size()) {
        // The range is inclusive, and the begin call has to come before m_rows changes.
        beginInsertRows({}, int(m_rows.size()), int(rows.size() - 1));
        m_rows.append(rows.mid(m_rows.size()));
        endInsertRows();
    } else if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size() - 1));
        m_rows.resize(rows.size());
        endRemoveRows();
    }
}
