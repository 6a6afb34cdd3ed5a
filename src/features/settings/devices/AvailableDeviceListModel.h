#pragma once

#include "core/Pair.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The rows of a pairing page's device list: name and id as they may be
// shown (OutsideText), and whether the row shows the pairing spinner. A new
// list is one reset; a change of the pairing row alone only touches the two
// rows concerned, so the list keeps its delegates and its scroll position.
class AvailableDeviceListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { DeviceNameRole = Qt::UserRole + 1, DeviceIdRole, SpinningRole };

    using Device = Pair<QString, QString>; // a = deviceName, b = deviceId

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows `devices`, the row `pairingIndex` (-1 none) with the spinner.
    void show(const QList<Device> &devices, int pairingIndex);

    const QList<Device> &devices() const { return m_devices; }
    int pairingIndex() const { return m_pairingIndex; }

private:
    void touchRow(int row);

    QList<Device> m_devices;
    int m_pairingIndex = -1;
};
