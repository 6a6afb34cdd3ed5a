#include "WifiNetworkListModel.h"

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
    case StrengthRole:
        return row.b().a();
    case SecuredRole:
        return row.b().b();
    case SpinningRole:
        return m_connecting.has_value() && *m_connecting == row.a();
    default:
        return {};
    }
}

QHash<int, QByteArray> WifiNetworkListModel::roleNames() const
{
    return { { LabelRole, "label" }, { StrengthRole, "strength" }, { SecuredRole, "secured" },
             { SpinningRole, "spinning" } };
}

void WifiNetworkListModel::show(const QList<Row> &rows, const std::optional<QString> &connecting)
{
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        m_connecting = connecting;
        endResetModel();
        ++m_resetCount;
        return;
    }
    if (connecting == m_connecting)
        return;
    const std::optional<QString> before = m_connecting;
    m_connecting = connecting;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString &label = m_rows.at(i).a();
        if ((before && *before == label) != (connecting && *connecting == label))
            Q_EMIT dataChanged(index(i), index(i), { SpinningRole });
    }
}
