/*
 * Replaces one list of Wi-Fi rows by another and records which model signals announce the
 * difference. A data row names the new list, the connecting SSID, the rows expected afterwards and
 * the expected signals in their order. The recorders are connected after the starting list is
 * shown, so its own insertion is not among them. That starting list stands both in the data
 * function and in the test function, and the two must stay equal or the expected signals no longer
 * fit.
 */
#include "features/settings/wifi/WifiNetworkListModel.h"

#include <QSignalSpy>
#include <QTest>

// The available list's model: each redraw changes only the rows that
// differ, in place, and grows or shrinks at the end; never a reset, which
// would rebuild every row and scroll the list back to the top.
class TestWifiListModel : public QObject
{
    Q_OBJECT

    using Row = WifiNetworkListModel::Row;
    using Rows = QList<Row>;
    using Connecting = std::optional<QString>;

    static Row row(const QString &label, int strength, bool secured = true)
    {
        return { label, { strength, secured } };
    }

    // Reads the rows through index() and data(), the way a view does, and writes each as one
    // string: a secured Home at 82 becomes "Home 82 lock", an open Guest being connected "Guest 64
    // *".
    static QStringList shown(const WifiNetworkListModel &model)
    {
        QStringList rows;
        for (int i = 0; i < model.rowCount(); ++i) {
            const QModelIndex at = model.index(i);
            rows << QStringLiteral("%1 %2%3%4")
                        .arg(at.data(WifiNetworkListModel::LabelRole).toString())
                        .arg(at.data(WifiNetworkListModel::StrengthRole).toInt())
                        .arg(at.data(WifiNetworkListModel::SecuredRole).toBool() ? " lock" : "")
                        .arg(at.data(WifiNetworkListModel::SpinningRole).toBool() ? " *" : "");
        }
        return rows;
    }

private Q_SLOTS:
    void redrawTouchesOnlyWhatChanged_data()
    {
        QTest::addColumn<Rows>("after");
        QTest::addColumn<Connecting>("connecting");
        QTest::addColumn<QStringList>("expected");
        // "changed 1" is dataChanged for row 1 with every role, "spinner 1"
        // with the spinner's role only; "inserted 3-4", "removed 2-2".
        QTest::addColumn<QStringList>("expectedSignals");

        const Rows before { row("Home", 82), row("Guest", 64, false), row("Cafe", 38) };
        QTest::newRow("same rows") << before << Connecting() << QStringList { "Home 82 lock", "Guest 64", "Cafe 38 lock" }
                                   << QStringList {};
        // Home falls from 82 to 80, so row 0 alone is announced and the other two stay silent.
        QTest::newRow("one strength") << Rows { row("Home", 80), row("Guest", 64, false), row("Cafe", 38) } << Connecting()
                                      << QStringList { "Home 80 lock", "Guest 64", "Cafe 38 lock" }
                                      << QStringList { "changed 0" };
        // Rows are compared by position: Cafe now stands in row 1 and Guest in row 2, which gives
        // two changes in place and no move.
        QTest::newRow("two swap places")
            << Rows { row("Home", 82), row("Cafe", 70), row("Guest", 64, false) } << Connecting()
            << QStringList { "Home 82 lock", "Cafe 70 lock", "Guest 64" } << QStringList { "changed 1", "changed 2" };
        QTest::newRow("one more at the end")
            << (before + Rows { row("Annex", 5) }) << Connecting()
            << QStringList { "Home 82 lock", "Guest 64", "Cafe 38 lock", "Annex 5 lock" } << QStringList { "inserted 3-3" };
        // Attic pushes the others down by one, so rows 0 to 2 differ from what stood there and
        // Cafe comes back as new row 3. The changes are signalled before the insertion.
        QTest::newRow("a stronger one first")
            << Rows { row("Attic", 95), row("Home", 82), row("Guest", 64, false), row("Cafe", 38) } << Connecting()
            << QStringList { "Attic 95 lock", "Home 82 lock", "Guest 64", "Cafe 38 lock" }
            << QStringList { "changed 0", "changed 1", "changed 2", "inserted 3-3" };
        QTest::newRow("the last gone") << before.mid(0, 2) << Connecting() << QStringList { "Home 82 lock", "Guest 64" }
                                       << QStringList { "removed 2-2" };
        // One removal covers the whole range, not one for each row.
        QTest::newRow("all gone") << Rows {} << Connecting() << QStringList {} << QStringList { "removed 0-2" };
        QTest::newRow("spinner") << before << Connecting("Guest") << QStringList { "Home 82 lock", "Guest 64 *", "Cafe 38 lock" }
                                 << QStringList { "spinner 1" };
        // Strength and spinner both change in row 1; the full change already covers the spinner,
        // so no second signal follows.
        QTest::newRow("spinner on a changed row")
            << Rows { row("Home", 82), row("Guest", 60, false), row("Cafe", 38) } << Connecting("Guest")
            << QStringList { "Home 82 lock", "Guest 60 *", "Cafe 38 lock" } << QStringList { "changed 1" };
    }

    void redrawTouchesOnlyWhatChanged()
    {
        QFETCH(Rows, after);
        QFETCH(Connecting, connecting);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, expectedSignals);

        WifiNetworkListModel model;
        model.show({ row("Home", 82), row("Guest", 64, false), row("Cafe", 38) }, std::nullopt);

        QStringList seen;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                    // A signal spanning several rows would be recorded under its first row only,
                    // so a span fails here.
                    QCOMPARE(first.row(), last.row());
                    // In Qt an empty role list means that every role may have changed. Another mix
                    // of roles is recorded as "roles N", which matches no expected string and so
                    // fails the comparison.
                    if (roles.isEmpty())
                        seen << QStringLiteral("changed %1").arg(first.row());
                    else if (roles == QList<int> { WifiNetworkListModel::SpinningRole })
                        seen << QStringLiteral("spinner %1").arg(first.row());
                    else
                        seen << QStringLiteral("roles %1").arg(first.row());
                });
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
            seen << QStringLiteral("inserted %1-%2").arg(first).arg(last);
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex &, int first, int last) {
            seen << QStringLiteral("removed %1-%2").arg(first).arg(last);
        });

        model.show(after, connecting);
        QCOMPARE(shown(model), expected);
        QCOMPARE(seen, expectedSignals);
        QCOMPARE(reset.count(), 0);
    }

    // The view shows the SSID made safe; the tap guard gets it as it is.
    void labelAsItIsAndAsShown()
    {
        WifiNetworkListModel model;
        // U+202E turns the writing direction, so these letters would be drawn as "OrvekHome". The
        // shown label drops that character, turns the line break into U+FFFD and puts the rest
        // between the isolates U+2068 and U+2069.
        const QString spoof = QChar(0x202E) + QStringLiteral("emoHkevrO\n");
        model.show({ row(spoof, 90) }, std::nullopt);
        const QModelIndex at = model.index(0);
        QCOMPARE(at.data(WifiNetworkListModel::LabelRole).toString(), spoof);
        QCOMPARE(at.data(WifiNetworkListModel::ShownLabelRole).toString(),
                 QChar(0x2068) + QStringLiteral("emoHkevrO") + QChar(0xFFFD) + QChar(0x2069));
        // QML delegates find the role by this name, so renaming it breaks them without a compile
        // error.
        QCOMPARE(model.roleNames().value(WifiNetworkListModel::ShownLabelRole), QByteArray("shownLabel"));
    }
};

QTEST_APPLESS_MAIN(TestWifiListModel)
#include "tst_wifi_list_model.moc"
