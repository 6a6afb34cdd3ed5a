#pragma once

#include "Pair.h"

#include <QList>
#include <QString>
#include <QVariantList>

// One row of a status list: its label, then its symbol and its value.
using StatusListRow = Pair<QString, Pair<QString, QString>>;

// The rows as the views' status lists read them: [{label, symbol, value}].
QVariantList statusRowsForView(const QList<StatusListRow> &rows);
