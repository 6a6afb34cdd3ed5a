// The Power page's state and the logind client against dbusmock's logind on
// a private bus: the call after the delay, also when the page is gone, one
// call per tap, and one warning line when logind is absent or refuses.
#include "features/settings/power/PowerWidgetState.h"
#include "services/logind/Login1Client.h"
#include "ui/theme/Icons.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr auto delay = 1500ms;
// Generous: under load a call can arrive seconds late.
constexpr int arrivalTimeoutMs = int(delay.count()) + 20000;

// Runs sim/logind-sim; its standard output (often empty), nothing on failure.
std::optional<QString> logindSim(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(ORVEK_LOGIND_SIM), arguments);
    if (!finished.wait(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The mock's call log as "Member [args]" lines, without the time stamps.
QStringList loggedCalls()
{
    const std::optional<QString> output = logindSim({ QStringLiteral("calls") });
    if (!output)
        return { QStringLiteral("<logind-sim failed>") };
    QStringList calls;
    for (const QString &line : output->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        calls.append(line.section(QLatin1Char(' '), 1));
    return calls;
}

// Warnings and worse, as the default handler would print them, each also
// passed on to QtTest's handler.
QStringList *warnings = nullptr;
QtMessageHandler previousHandler = nullptr;
void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && warnings)
        warnings->append(message);
    previousHandler(type, context, message);
}

} // namespace

// Every Reboot/PowerOff the mock receives, seen through its MethodCalled
// signal, with the time since `clock` started.
class LogindCalls : public QObject
{
    Q_OBJECT
public:
    struct Call
    {
        QString member;
        QVariantList arguments;
        qint64 atMs;
    };
    QList<Call> calls;
    QElapsedTimer clock;

    bool listen()
    {
        clock.start();
        return QDBusConnection::systemBus().connect(Login1Client::serviceName, Login1Client::objectPath,
                                                    QStringLiteral("org.freedesktop.DBus.Mock"),
                                                    QStringLiteral("MethodCalled"), this,
                                                    SLOT(methodCalled(QString, QVariantList)));
    }
    QStringList members() const
    {
        QStringList names;
        for (const Call &call : calls)
            names.append(call.member);
        return names;
    }

public Q_SLOTS:
    void methodCalled(const QString &member, const QVariantList &arguments)
    {
        if (member == QLatin1String("Reboot") || member == QLatin1String("PowerOff"))
            calls.append({ member, arguments, clock.elapsed() });
    }
};

class PowerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LogindCalls> m_logind;
    QStringList m_warnings;

    static bool logindAbsent() { return qEnvironmentVariableIsSet("ORVEK_TEST_LOGIND_ABSENT"); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh, never on the machine's system bus");
        QVERIFY(QDBusConnection::systemBus().isConnected());
        QCOMPARE(login1Client().delay(), 5000ms);
        login1Client().setDelay(delay);
    }

    void init()
    {
        if (!logindAbsent())
            QVERIFY(logindSim({ QStringLiteral("reset") }));
        m_logind = std::make_unique<LogindCalls>();
        QVERIFY(m_logind->listen());
        m_warnings.clear();
        warnings = &m_warnings;
        previousHandler = qInstallMessageHandler(recordWarnings);
    }

    void cleanup()
    {
        qInstallMessageHandler(previousHandler);
        warnings = nullptr;
        m_logind.reset();
    }

    void menuIsRebootThenShutdown()
    {
        const PowerWidgetState state;
        QCOMPARE(state.powerMenu(), (QList<PowerWidgetState::MenuEntry> {
                                        { Glyph::restart, QStringLiteral("Reboot") },
                                        { Glyph::powerSettings, QStringLiteral("Shutdown") } }));
        const QVariantList menu = state.menu();
        QCOMPARE(menu.size(), 2);
        QCOMPARE(menu[0].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Reboot"));
        QCOMPARE(menu[0].toMap().value(QStringLiteral("icon")).toString(), Glyph::restart);
        QCOMPARE(menu[1].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Shutdown"));
        QCOMPARE(menu[1].toMap().value(QStringLiteral("icon")).toString(), Glyph::powerSettings);
    }

    void callFollowsTheTapAfterTheDelay_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("pageLeftAtOnce");
        QTest::newRow("Reboot") << 0 << "Rebooting in 5 seconds" << "Reboot" << false;
        QTest::newRow("Shutdown") << 1 << "Shutting down in 5 seconds" << "PowerOff" << false;
        QTest::newRow("Reboot, page left at once") << 0 << "Rebooting in 5 seconds" << "Reboot" << true;
        QTest::newRow("Shutdown, page left at once") << 1 << "Shutting down in 5 seconds" << "PowerOff" << true;
    }

    // Exactly one call with the argument true, not before the delay; a
    // sentinel call scheduled once it arrived shows that no second one
    // follows a delay later.
    void callFollowsTheTapAfterTheDelay()
    {
        QFETCH(int, index);
        QFETCH(QString, notice);
        QFETCH(QString, member);
        QFETCH(bool, pageLeftAtOnce);

        auto state = std::make_unique<PowerWidgetState>();
        QSignalSpy notices(state.get(), &PowerWidgetState::noticeRequested);
        const qint64 tappedAt = m_logind->clock.elapsed();
        state->select(index);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), notice);
        if (pageLeftAtOnce)
            state.reset();

        QTRY_COMPARE_WITH_TIMEOUT(m_logind->calls.size(), 1, arrivalTimeoutMs);
        const LogindCalls::Call call = m_logind->calls[0];
        QCOMPARE(call.member, member);
        QCOMPARE(call.arguments, QVariantList { true });
        QVERIFY2(call.atMs - tappedAt >= delay.count(), qPrintable(QString::number(call.atMs - tappedAt)));

        const auto sentinel = member == QLatin1String("Reboot") ? Login1Client::Method::PowerOff
                                                                : Login1Client::Method::Reboot;
        login1Client().callLater(sentinel);
        QTRY_COMPARE_WITH_TIMEOUT(m_logind->calls.size(), 2, arrivalTimeoutMs);
        QCOMPARE(m_logind->members(), (QStringList { member, Login1Client::methodName(sentinel) }));
        QCOMPARE(loggedCalls(), (QStringList { member + QStringLiteral(" [true]"),
                                               Login1Client::methodName(sentinel) + QStringLiteral(" [true]") }));
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
    }

    // Each tap has its own timer: the second tap, half a delay after the
    // first, is answered a full delay after itself, not with the first.
    void everyTapSendsItsOwnCall()
    {
        PowerWidgetState state;
        QSignalSpy notices(&state, &PowerWidgetState::noticeRequested);
        const qint64 firstTap = m_logind->clock.elapsed();
        state.select(0);
        qint64 secondTap = -1;
        qint64 thirdTap = -1;
        QTimer::singleShot(delay / 2, &state, [&] {
            secondTap = m_logind->clock.elapsed();
            state.select(1);
            thirdTap = m_logind->clock.elapsed();
            state.select(0);
        });

        QTRY_COMPARE_WITH_TIMEOUT(m_logind->calls.size(), 3, arrivalTimeoutMs);
        QCOMPARE(notices.size(), 3);
        QCOMPARE(m_logind->members(), (QStringList { "Reboot", "PowerOff", "Reboot" }));
        const qint64 taps[] = { firstTap, secondTap, thirdTap };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m_logind->calls[i].arguments, QVariantList { true });
            QVERIFY2(m_logind->calls[i].atMs - taps[i] >= delay.count(),
                     qPrintable(QStringLiteral("call %1 after %2 ms").arg(i).arg(m_logind->calls[i].atMs - taps[i])));
        }
        QCOMPARE(loggedCalls(), (QStringList { "Reboot [true]", "PowerOff [true]", "Reboot [true]" }));
    }

    // Indexes outside the menu: no notice and no call (a sentinel call,
    // scheduled after them, arrives alone).
    void ignoresIndexesOutsideTheMenu()
    {
        PowerWidgetState state;
        QSignalSpy notices(&state, &PowerWidgetState::noticeRequested);
        for (int index : { -1, 2, 1000 })
            state.select(index);
        QCOMPARE(notices.size(), 0);
        login1Client().callLater(Login1Client::Method::PowerOff);
        QTRY_COMPARE_WITH_TIMEOUT(m_logind->calls.size(), 1, arrivalTimeoutMs);
        QCOMPARE(m_logind->members(), QStringList { "PowerOff" });
    }

    void refusedCallLogsOneLine_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("member");
        QTest::newRow("Reboot, access denied")
            << "access-denied" << "org.freedesktop.DBus.Error.AccessDenied" << 0 << "Reboot";
        QTest::newRow("Shutdown, interactive authorisation required")
            << "interactive" << "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired" << 1 << "PowerOff";
    }

    // Not authorised: the call reached logind, the notice was shown, and the
    // refusal is one line of warning output.
    void refusedCallLogsOneLine()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, errorName);
        QFETCH(int, index);
        QFETCH(QString, member);
        QVERIFY(logindSim({ "refuse", "--error", refusal, "--message", "not authorised\nby policy" }));

        PowerWidgetState state;
        QSignalSpy notices(&state, &PowerWidgetState::noticeRequested);
        state.select(index);
        QCOMPARE(notices.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_warnings.size(), 1, arrivalTimeoutMs);
        QCOMPARE(m_logind->members(), QStringList { member });
        const QString line = m_warnings[0];
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        QVERIFY2(line.contains(member) && line.contains(errorName), qPrintable(line));

        // Nothing more: a later call (now allowed) goes through without a line.
        QVERIFY(logindSim({ QStringLiteral("allow") }));
        login1Client().call(Login1Client::Method::Reboot);
        QTRY_COMPARE_WITH_TIMEOUT(m_logind->calls.size(), 2, arrivalTimeoutMs);
        // Reading the log runs the event loop long enough for the reply.
        QCOMPARE(loggedCalls(), (QStringList { member + QStringLiteral(" [true]"), QStringLiteral("Reboot [true]") }));
        QCOMPARE(m_warnings.size(), 1);
    }

    // Run alone with --no-logind: the name has no owner on the bus.
    void logindAbsentLogsOneLine()
    {
        if (!logindAbsent())
            QSKIP("needs a bus without logind (ctest power_logind_absent)");
        PowerWidgetState state;
        QSignalSpy notices(&state, &PowerWidgetState::noticeRequested);
        state.select(1);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("Shutting down in 5 seconds"));
        QTRY_COMPARE_WITH_TIMEOUT(m_warnings.size(), 1, arrivalTimeoutMs);
        const QString line = m_warnings[0];
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        QVERIFY2(line.contains(QLatin1String("PowerOff"))
                     && line.contains(QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")),
                 qPrintable(line));

        // A second tap: one more line, nothing else.
        state.select(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_warnings.size(), 2, arrivalTimeoutMs);
        QVERIFY2(m_warnings[1].contains(QLatin1String("Reboot")), qPrintable(m_warnings[1]));
    }
};

QTEST_GUILESS_MAIN(PowerTest)
#include "tst_power.moc"
