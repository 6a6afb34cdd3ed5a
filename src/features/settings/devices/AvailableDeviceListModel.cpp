/*
 * Serves a view from two members, the device list and the pairing row, which show() alone writes.
 * The spinner is not stored per row: data() derives it by comparing the row with m_pairingIndex.
 */
#include "AvailableDeviceListModel.h"

#include "core/OutsideText.h"

int AvailableDeviceListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no rows below a row, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_devices.size());
}

QVariant AvailableDeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_devices.size())
        return {};
    const Device &device = m_devices.at(index.row());
    switch (role) {
    // The peer's texts as they may be shown; connect() goes by the row.
    case DeviceNameRole: return OutsideText::shown(device.a());
    case DeviceIdRole: return OutsideText::shown(device.b());
    case SpinningRole: return index.row() == m_pairingIndex;
    default: return {};
    }
}

QHash<int, QByteArray> AvailableDeviceListModel::roleNames() const
{
    return { { DeviceNameRole, "deviceName" }, { DeviceIdRole, "deviceId" }, { SpinningRole, "spinning" } };
}

void AvailableDeviceListModel::show(const QList<Device> &devices, int pairingIndex)
{
    if (devices != m_devices) {
        beginResetModel();
        m_devices = devices;
        m_pairingIndex = pairingIndex;
        endResetModel();
        return;
    }
    if (pairingIndex == m_pairingIndex)
        return;
    const int before = m_pairingIndex;
    // Stored before the signals go out, because views answer dataChanged by calling data() again.
    m_pairingIndex = pairingIndex;
    touchRow(before);
    touchRow(pairingIndex);
}

void AvailableDeviceListModel::touchRow(int row)
{
    // The index may be -1 for no pairing: going from -1 to 2 announces row 2 alone.
    if (row < 0 || row >= m_devices.size())
        return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, { SpinningRole });
}
