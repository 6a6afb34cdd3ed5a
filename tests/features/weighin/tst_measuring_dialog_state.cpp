// The measuring dialog's state, fed by ScaleData signals of the connectivity
// manager stand-in on a private bus.
#include "core/Diagnostics.h"
#include "features/weighin/MeasuringWeightDialogState.h"
#include "features/weighin/WeightDialogMode.h"
#include "services/connectivity/OrvekConnManager.h"
#include "support/BusProbe.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <limits>

using BusProbe::cm;

namespace {

const QColor orange(0xFF8A00);
const QColor red(0xFF0000);
const QColor green(0x6BD301);

// Waits until the stand-in's signals reach the proxy: its owner is known.
bool followingService()
{
    return QTest::qWaitFor([] {
        return orvekConnManager().serviceOwnerKnown() && !orvekConnManager().serviceOwner().isEmpty();
    }, 30000);
}

// Sends one ScaleData reading and waits until the bus has delivered it.
bool emitReading(const QString &weight, const QString &unit, const QString &contact, bool inProgress, bool complete)
{
    return cm({ "emit", "ScaleData", weight, unit, contact, inProgress ? "true" : "false", complete ? "true" : "false" })
        && BusProbe::roundTrip();
}

bool emitReading(bool inProgress, bool complete, const QString &contact = QStringLiteral("0"))
{
    return emitReading(QStringLiteral("72.5"), QStringLiteral("1"), contact, inProgress, complete);
}

} // namespace

class MeasuringDialogStateTest : public QObject
{
    Q_OBJECT

    QStringList m_log;

    // The dialog is shown: the state listens from now on.
    static bool open(MeasuringWeightDialogState &state)
    {
        state.start();
        return followingService();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"));
        m_log.clear();
        setDiagnosticSink([this](const QString &line) { m_log << line; });
    }

    void cleanup() { setDiagnosticSink({}); }

    void modeTable()
    {
        const auto &table = weightDialogueProperties();
        QCOMPARE(&table, &weightDialogueProperties()); // one table for the process
        QCOMPARE(table.size(), 3);
        const QStringList keys { "color", "heading", "text" };
        for (const QVariantMap &entry : table)
            QCOMPARE(entry.keys(), keys);
        QCOMPARE(table[weightDialogMode::Measuring]["color"].value<QColor>(), orange);
        QCOMPARE(table[weightDialogMode::Measuring]["heading"].toString(), "Measuring");
        QCOMPARE(table[weightDialogMode::Measuring]["text"].toString(), "Continue standing on the scale");
        QCOMPARE(table[weightDialogMode::InvalidContact]["color"].value<QColor>(), red);
        QCOMPARE(table[weightDialogMode::InvalidContact]["heading"].toString(), "Invalid Contact");
        QCOMPARE(table[weightDialogMode::InvalidContact]["text"].toString(), "Place both feet directly on the electrodes");
        QCOMPARE(table[weightDialogMode::Complete]["color"].value<QColor>(), green);
        QCOMPARE(table[weightDialogMode::Complete]["heading"].toString(), "Reading Complete");
        QCOMPARE(table[weightDialogMode::Complete]["text"].toString(), "");
    }

    // Before the dialog is shown nothing is heard; once shown, "Whoops"
    // until the first reading. The real intervals are used unless changed.
    void startState()
    {
        MeasuringWeightDialogState hidden;
        QCOMPARE(hidden.dotCount(), 5);
        QCOMPARE(hidden.progress(), 0);
        QVERIFY(!hidden.lastInProgress());
        QVERIFY(!hidden.hasReading());
        QCOMPARE(hidden.weightText(), "");
        QCOMPARE(hidden.progressIntervalMs(), 1000);
        QCOMPARE(hidden.closeDelayMs(), 20000);
        QVERIFY(!hidden.isProgressTicking());
        QVERIFY(!hidden.isListening());

        MeasuringWeightDialogState shown;
        QVERIFY(open(shown));
        QVERIFY(shown.isListening());
        QVERIFY(shown.isProgressTicking());
        QCOMPARE(shown.progressIntervalMs(), 1000);
        QVERIFY(!shown.hasReading());
        QVERIFY(emitReading(true, false));
        QTRY_VERIFY(shown.hasReading());
        QVERIFY(!hidden.hasReading()); // never shown: heard nothing
    }

    void readingMode_data()
    {
        QTest::addColumn<bool>("inProgress");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        const int measuring = int(weightDialogMode::Measuring);
        const int invalid = int(weightDialogMode::InvalidContact);
        const int complete = int(weightDialogMode::Complete);
        const QString stand = "Continue standing on the scale";
        const QString feet = "Place both feet directly on the electrodes";
        QTest::newRow("not in progress") << false << false << "0" << measuring << "Measuring" << orange << stand;
        QTest::newRow("not in progress, bad contact ignored") << false << false << "65533" << measuring << "Measuring" << orange << stand;
        QTest::newRow("complete but not in progress") << false << true << "0" << measuring << "Measuring" << orange << stand;
        QTest::newRow("in progress") << true << false << "0" << measuring << "Measuring" << orange << stand;
        QTest::newRow("in progress, other contact code") << true << false << "65532" << measuring << "Measuring" << orange << stand;
        QTest::newRow("in progress, bad contact") << true << false << "0xFFFD" << invalid << "Invalid Contact" << red << feet;
        QTest::newRow("complete") << true << true << "0" << complete << "Reading Complete" << green << "";
        QTest::newRow("complete with bad contact") << true << true << "65533" << complete << "Reading Complete" << green << "";
    }

    void readingMode()
    {
        QFETCH(bool, inProgress);
        QFETCH(bool, complete);
        QFETCH(QString, contact);
        QFETCH(int, mode);
        MeasuringWeightDialogState state;
        QVERIFY(open(state));
        QVERIFY(emitReading(inProgress, complete, contact));
        QTRY_VERIFY(state.hasReading());
        QCOMPARE(int(state.mode()), mode);
        QTEST(state.heading(), "heading");
        QTEST(state.color(), "color");
        QTEST(state.text(), "text");
        QCOMPARE(state.lastInProgress(), inProgress);
        const bool isComplete = mode == int(weightDialogMode::Complete);
        const bool isInvalid = mode == int(weightDialogMode::InvalidContact);
        // The picture replaces the weight only for a bad contact.
        QCOMPARE(state.showPicture(), isInvalid);
        QCOMPARE(state.weightText(), "72.50");
        // Only a complete reading lights all dots and starts the close.
        QCOMPARE(state.shownProgress(), isComplete ? 5 : 0);
        QCOMPARE(state.progress() == 5, isComplete);
        QCOMPARE(state.isCloseArmed(), isComplete);
    }

    void weightAndUnit_data()
    {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("weightText");
        QTest::addColumn<QString>("unitText");
        QTest::newRow("pounds, rounded") << "150.456" << "0" << "150.46" << "Lbs";
        QTest::newRow("kilograms, padded") << "72.5" << "1" << "72.50" << "Kg";
        QTest::newRow("unknown unit, no conversion") << "80" << "2" << "80.00" << "??";
        QTest::newRow("largest unit code") << "80" << "4294967295" << "80.00" << "??";
        QTest::newRow("rounds up into a new digit") << "99.999" << "0" << "100.00" << "Lbs";
        QTest::newRow("zero") << "0" << "1" << "0.00" << "Kg";
    }

    void weightAndUnit()
    {
        QFETCH(QString, weight);
        QFETCH(QString, unit);
        MeasuringWeightDialogState state;
        QVERIFY(open(state));
        QVERIFY(emitReading(weight, unit, "0", true, false));
        QTRY_VERIFY(state.hasReading());
        QTEST(state.weightText(), "weightText");
        QTEST(state.unitText(), "unitText");
    }

    // One dot a tick while the latest reading is in progress; the dots show
    // the count as of the latest reading; it stops at four.
    void progressWhileInProgress()
    {
        MeasuringWeightDialogState state;
        state.setProgressIntervalMs(100);
        QVERIFY(open(state));
        QList<QPair<int, int>> steps; // (ticks, progress) at each change
        connect(&state, &MeasuringWeightDialogState::progressChanged, this,
                [&] { steps.append({ state.ticks(), state.progress() }); });

        // Not in progress: the ticks pass, the count stands.
        QVERIFY(emitReading(false, false));
        QTRY_VERIFY(state.hasReading());
        const int ticks = state.ticks();
        QTRY_VERIFY(state.ticks() >= ticks + 3);
        QCOMPARE(state.progress(), 0);

        QVERIFY(emitReading(true, false));
        QTRY_VERIFY(state.progress() >= 2);
        QCOMPARE(state.shownProgress(), 0); // a tick does not redraw
        QSignalSpy redrawn(&state, &MeasuringWeightDialogState::readingChanged);
        QVERIFY(emitReading(true, false));
        QTRY_COMPARE(redrawn.count(), 1);
        QVERIFY(state.shownProgress() >= 2);
        QVERIFY(state.shownProgress() <= state.progress());

        QTRY_VERIFY(!state.isProgressTicking());
        QCOMPARE(state.progress(), 4);
        QCOMPARE(steps.size(), 4);
        for (int i = 0; i < steps.size(); ++i) {
            QCOMPARE(steps[i].second, i + 1);
            if (i > 0)
                QCOMPARE(steps[i].first, steps[i - 1].first + 1);
        }
        QVERIFY(emitReading(true, false));
        QTRY_COMPARE(redrawn.count(), 2);
        QCOMPARE(state.shownProgress(), 4);

        // Complete lights all five at once; leaving Complete keeps them.
        QVERIFY(emitReading(true, true));
        QTRY_COMPARE(state.shownProgress(), 5);
        QCOMPARE(state.progress(), 5);
        QVERIFY(emitReading(true, false, "65533"));
        QTRY_COMPARE(state.mode(), weightDialogMode::InvalidContact);
        QCOMPARE(state.shownProgress(), 5);
    }

    // A reading no longer in progress stops the count where it is.
    void progressStopsWhenNoLongerInProgress()
    {
        MeasuringWeightDialogState state;
        // Slow enough that the count cannot reach four while the next
        // reading is being sent.
        state.setProgressIntervalMs(1000);
        QVERIFY(open(state));
        QVERIFY(emitReading(true, false));
        QTRY_VERIFY(state.progress() >= 1);
        QSignalSpy redrawn(&state, &MeasuringWeightDialogState::readingChanged);
        QVERIFY(emitReading(false, false));
        QTRY_COMPARE(redrawn.count(), 1);
        QVERIFY(!state.lastInProgress());
        const int progress = state.progress();
        QVERIFY(progress < 4);
        const int ticks = state.ticks();
        QTRY_VERIFY_WITH_TIMEOUT(state.ticks() >= ticks + 3, 20000);
        QCOMPARE(state.progress(), progress);
        QVERIFY(state.isProgressTicking());
    }

    // Two complete readings close once, timed from the first.
    void completeClosesOnce()
    {
        // The second reading comes a second after the first; the wait is
        // long enough that it arrives well inside it on a busy machine.
        constexpr int gap = 1000;
        constexpr int delay = 6000;
        MeasuringWeightDialogState state;
        state.setCloseDelayMs(delay);
        QVERIFY(open(state));
        QElapsedTimer clock;
        clock.start();
        QList<qint64> completeAt;
        QList<qint64> closeAt;
        connect(&state, &MeasuringWeightDialogState::readingChanged, this, [&] {
            if (state.mode() == weightDialogMode::Complete)
                completeAt << clock.elapsed();
        });
        connect(&state, &MeasuringWeightDialogState::closeRequested, this, [&] { closeAt << clock.elapsed(); });
        QSignalSpy closeRequested(&state, &MeasuringWeightDialogState::closeRequested);

        QVERIFY(emitReading(true, true));
        QTRY_COMPARE(completeAt.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() - completeAt[0] >= gap, gap + 20000);
        QVERIFY(emitReading(true, true));
        QTRY_COMPARE_WITH_TIMEOUT(completeAt.size(), 2, 20000);
        const qint64 apart = completeAt[1] - completeAt[0];
        QVERIFY2(apart >= gap, qPrintable(QString::number(apart)));
        QVERIFY2(state.isCloseArmed(), qPrintable(QString::number(apart)));
        // The second reading did not restart the wait.
        QVERIFY2(state.closeRemainingMs() <= delay - apart + 20, qPrintable(QString::number(state.closeRemainingMs())));

        QVERIFY(closeRequested.wait(delay + 20000));
        QCOMPARE(closeAt.size(), 1);
        QVERIFY2(closeAt[0] - completeAt[0] >= delay - 1, qPrintable(QString::number(closeAt[0] - completeAt[0])));
        QVERIFY(!state.isCloseArmed());

        // Once per dialog: a later complete reading starts nothing.
        QVERIFY(emitReading(true, true));
        QTRY_COMPARE(completeAt.size(), 3);
        QVERIFY(!state.isCloseArmed());
        QVERIFY(!closeRequested.wait(delay + 500));
        QCOMPARE(closeRequested.count(), 1);
    }

    // The real wait is twenty seconds from the complete reading.
    void closeWaitsTwentySecondsByDefault()
    {
        MeasuringWeightDialogState state;
        QVERIFY(open(state));
        QVERIFY(emitReading(true, true));
        QTRY_VERIFY(state.isCloseArmed());
        QCOMPARE(state.closeDelayMs(), 20000);
        QVERIFY(state.closeRemainingMs() > 19000);
        QVERIFY(state.closeRemainingMs() <= 20000);
    }

    // Closed by a tap: no timer runs on, nothing more is shown, and the
    // pending close is not requested.
    void closedDialogStops()
    {
        MeasuringWeightDialogState state;
        // Long enough that neither has run out on a busy machine before the
        // tap: a tick after a complete reading stops the progress by itself.
        state.setProgressIntervalMs(10000);
        state.setCloseDelayMs(1500);
        QVERIFY(open(state));
        QVERIFY(emitReading(true, true, "0"));
        QTRY_VERIFY(state.isCloseArmed());
        QVERIFY(state.isProgressTicking());
        QSignalSpy closeRequested(&state, &MeasuringWeightDialogState::closeRequested);
        QSignalSpy redrawn(&state, &MeasuringWeightDialogState::readingChanged);

        state.dialogClosed();
        QVERIFY(state.isClosed());
        QVERIFY(!state.isProgressTicking());
        QVERIFY(!state.isCloseArmed());
        QVERIFY(!state.isListening());
        QVERIFY(emitReading(true, false, "65533"));
        QCOMPARE(redrawn.count(), 0);
        QCOMPARE(state.mode(), weightDialogMode::Complete);
        QVERIFY(!closeRequested.wait(2000));

        // A closed dialog is never started again.
        state.start();
        QVERIFY(!state.isProgressTicking());
        QVERIFY(!state.isListening());
    }

    // The progress timer also stops when closed before reaching four.
    void closedBeforeFourStopsProgress()
    {
        MeasuringWeightDialogState state;
        state.setProgressIntervalMs(300);
        QVERIFY(open(state));
        QVERIFY(emitReading(true, false));
        QTRY_VERIFY(state.progress() >= 1);
        state.dialogClosed();
        const int progress = state.progress();
        QVERIFY(progress < 4);
        QSignalSpy changed(&state, &MeasuringWeightDialogState::progressChanged);
        QVERIFY(!changed.wait(1000));
        QCOMPARE(state.progress(), progress);
    }

    // A ScaleData of the wrong signature shows "Whoops" until the next good
    // reading.
    void wrongSignatureShowsWhoops()
    {
        MeasuringWeightDialogState state;
        QVERIFY(open(state));
        QVERIFY(emitReading("81.2", "0", "0", true, false));
        QTRY_VERIFY(state.hasReading());

        QVERIFY(cm({ "emit", "ScaleData", "--signature", "s", "hello" }) && BusProbe::roundTrip());
        QTRY_VERIFY(!state.hasReading());
        QCOMPARE(state.weightText(), "");
        QCOMPARE(state.unitText(), "");
        QVERIFY(!state.showPicture());
        QVERIFY(m_log.contains("com.Orvek.Connectivity.Manager.ScaleData: signal signature \"s\" instead of \"(duqbb)\""));

        QVERIFY(emitReading("81.2", "0", "0", true, false));
        QTRY_VERIFY(state.hasReading());
        QCOMPARE(state.weightText(), "81.20");
        QCOMPARE(state.unitText(), "Lbs");
    }

    void formatWeight_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("minus zero") << -0.0 << "0.00";
        QTest::newRow("padded") << 72.5 << "72.50";
        QTest::newRow("rounded") << 150.456 << "150.46";
        QTest::newRow("rounds up to the limit") << 999.999 << "1000.00";
        QTest::newRow("the limit") << 1000.0 << "1000.00";
        QTest::newRow("just above the limit") << 1000.001 << "";
        QTest::newRow("just below zero") << -0.001 << "";
        QTest::newRow("huge") << 1e300 << "";
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << "";
        QTest::newRow("minus huge") << -1e300 << "";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "";
    }

    // At most 7 characters, and nothing for a weight no body has.
    void formatWeight()
    {
        QFETCH(double, weight);
        QFETCH(QString, text);
        QCOMPARE(MeasuringWeightDialogState::formatWeight(weight), text);
        QCOMPARE(MeasuringWeightDialogState::isBodyWeight(weight), !text.isEmpty());
        QVERIFY(text.size() <= 7);
    }

    void weightNotBodyWeight_data()
    {
        QTest::addColumn<QString>("weight");
        QTest::newRow("nan") << "nan";
        QTest::newRow("infinity") << "inf";
        QTest::newRow("minus infinity") << "-inf";
        QTest::newRow("huge") << "1e300";
        QTest::newRow("above the limit") << "1000.5";
        QTest::newRow("negative") << "-1";
    }

    // A weight that is no number or no body weight shows "Whoops", never
    // "nan" or hundreds of digits; even complete, it starts no close.
    void weightNotBodyWeight()
    {
        QFETCH(QString, weight);
        MeasuringWeightDialogState state;
        QVERIFY(open(state));
        QVERIFY(emitReading("70", "1", "0", true, false));
        QTRY_VERIFY(state.hasReading());

        QVERIFY(emitReading(weight, "1", "0", true, true));
        QTRY_VERIFY(!state.hasReading());
        QCOMPARE(state.weightText(), "");
        QVERIFY(!state.isCloseArmed());
        QVERIFY(state.progress() < 5);

        QVERIFY(emitReading("70.25", "1", "0", true, false));
        QTRY_VERIFY(state.hasReading());
        QCOMPARE(state.weightText(), "70.25");
    }
};

QTEST_GUILESS_MAIN(MeasuringDialogStateTest)
#include "tst_measuring_dialog_state.moc"
