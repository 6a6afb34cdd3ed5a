#pragma once

#include <QAbstractListModel>

// The devices a pairing page lists (placeholder).
class AvailableDeviceListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex & = {}) const override { return 0; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
};
