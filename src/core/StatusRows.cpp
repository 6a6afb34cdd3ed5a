/*
 * Flattens each row's nested pairs into one map with the keys label, symbol and value, keeping the
 * order of the rows.
 */
#include "StatusRows.h"

#include <QVariantMap>

QVariantList statusRowsForView(const QList<StatusListRow> &rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const StatusListRow &row : rows)
        list.append(QVariantMap { { QStringLiteral("label"), row.a() },
                                  { QStringLiteral("symbol"), row.b().a() },
                                  { QStringLiteral("value"), row.b().b() } });
    return list;
}
