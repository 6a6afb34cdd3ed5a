#pragma once

#include "core/Pair.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The rows of the Wi-Fi page's available list. A redraw changes only the
// rows that differ, in place, so a long list is not rebuilt every time and
// stays where the user scrolled it.
class WifiNetworkListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Wi-Fi page's state owns its list.")
public:
    using Row = Pair<QString, Pair<int, bool>>; // label, (strength, secured)

    // LabelRole is the SSID as it is (the tap guard hands it back);
    // ShownLabelRole the same as a view may show it (OutsideText).
    enum Role { LabelRole = Qt::UserRole + 1, StrengthRole, SecuredRole, SpinningRole, ShownLabelRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Every row whose label is `connecting` shows the spinner.
    void show(const QList<Row> &rows, const std::optional<QString> &connecting);

private:
    QList<Row> m_rows;
    std::optional<QString> m_connecting;
};
