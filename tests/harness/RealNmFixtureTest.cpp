// sim/with-real-networkmanager.sh itself: the command sees a private bus and
// a daemon in a namespace of its own, gets its exit code back, and nothing of
// the fixture is left afterwards: no process, no mount, no interface on the
// host, no temporary files. A fixture that cannot start says so with 125.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Also the limit for each wait on a fixture that is ended from outside.
constexpr int runMs = 180000; // a fixture run on a loaded machine, generously

// Sorted, so that two listings compare equal whatever their order. SkipEmptyParts drops the empty
// piece after the last space that tr leaves in the script's output: "lo orvgw0 orvup0 " gives
// three words.
QStringList words(const QString &text)
{
    QStringList list = text.split(u' ', Qt::SkipEmptyParts);
    list.sort();
    return list;
}

// The names are joined and go through words() so that they get the same order as the lists read
// from the script.
QStringList hostInterfaces()
{
    return words(QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(u' '));
}

QByteArray hostMounts()
{
    QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
    return mountinfo.open(QIODevice::ReadOnly) ? mountinfo.readAll() : QByteArray();
}

// The process still exists and runs `program` (a PID may be reused).
bool isRunning(qint64 pid, const QByteArray &program)
{
    // The kernel cuts this name to 15 characters; "NetworkManager" has 14 and still fits. The file
    // ends in a newline, hence trimmed(). Once the process is gone there is no such file, open()
    // fails and the answer is false.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == program;
}

// "key=value" lines of the command's output.
QMap<QString, QString> facts(const QByteArray &output)
{
    QMap<QString, QString> result;
    for (const QByteArray &line : output.split('\n')) {
        // Splits at the first equals sign only, so "address=unix:path=/x" gives the key "address"
        // and the value "unix:path=/x". Lines without the sign (-1) or with nothing before it (0)
        // are skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            result.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return result;
}

// Prints what the fixture gives the command, and what the namespace holds.
const char *const reportScript = R"sh(
echo "address=$DBUS_SYSTEM_BUS_ADDRESS"
echo "dir=$ORVEK_REAL_NM_DIR"
echo "keyfiles=$ORVEK_REAL_NM_KEYFILES"
echo "daemon=$ORVEK_REAL_NM_PID"
echo "holder=$ORVEK_REAL_NM_NETNS_PID"
"$REAL_NM" uplink > /dev/null || exit 20
echo "namespace=$("$REAL_NM" netns ls /sys/class/net | tr '\n' ' ')"
echo "host=$(ls /sys/class/net | tr '\n' ' ')"
echo "daemon-running=$(nmcli -t -f RUNNING general)"
)sh";

} // namespace

// The fixture runs as a process of its own. The command inside it prints what it sees as key=value
// lines, facts() turns them into a map, and the tests hold that map against the host, during the
// run and after it.
class RealNmFixtureTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp; // the fixture's TMPDIR: empty again after each run
    // Empty means the inherited PATH. A test that puts a refusing tool in front sets it before the
    // run, and cleanup() empties it so that the next row finds the real tools again.
    QString m_path;      // the fixture's PATH when set

    // Only starts the process; the caller owns it and has to wait for its end.
    void startFixture(QProcess &fixture, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        env.insert(QStringLiteral("REAL_NM"), QStringLiteral(ORVEK_REAL_NM));
        // Removed so that an address reported by the command does not come from the environment of
        // the test itself.
        env.remove(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"));
        if (!m_path.isEmpty())
            env.insert(QStringLiteral("PATH"), m_path);
        fixture.setProcessEnvironment(env);
        fixture.start(QStringLiteral(ORVEK_WITH_REAL_NM), arguments);
    }

    // Runs the fixture to its end; its exit code, or -1.
    int runFixture(const QStringList &arguments, QByteArray *output = nullptr, QByteArray *errors = nullptr)
    {
        QProcess fixture;
        startFixture(fixture, arguments);
        // Also false when the program could not be started. The result is then -1, which no
        // process can return as its exit code, so a comparison with an expected code fails.
        if (!fixture.waitForFinished(runMs)) {
            fixture.kill();
            // Waits for the killed process to go, so that the QProcess is not destroyed while it
            // still runs.
            fixture.waitForFinished();
            return -1;
        }
        if (output)
            *output = fixture.readAllStandardOutput();
        // Read even if the caller did not ask for it, so that the fixture's messages reach the
        // test log.
        const QByteArray stderrText = fixture.readAllStandardError();
        if (errors)
            *errors = stderrText;
        if (!stderrText.isEmpty())
            qInfo().noquote() << "fixture said:" << stderrText;
        // A signal that ends the fixture itself gives -1. A signal that ends only the command
        // arrives as a normal exit with 128 plus its number.
        return fixture.exitStatus() == QProcess::NormalExit ? fixture.exitCode() : -1;
    }

    // Needs the facts printed by reportScript. A failing check returns from this helper only, not
    // from the test, so callers make it their last step.
    void verifyNothingLeft(const QMap<QString, QString> &seen, const QStringList &interfacesBefore)
    {
        // Has to come first: with an empty path the next check would pass without having looked at
        // a folder.
        QVERIFY(!seen.value(QStringLiteral("dir")).isEmpty());
        QVERIFY(!QFileInfo::exists(seen.value(QStringLiteral("dir"))));
        QCOMPARE(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!isRunning(seen.value(QStringLiteral("daemon")).toLongLong(), "NetworkManager"));
        QVERIFY(!isRunning(seen.value(QStringLiteral("holder")).toLongLong(), "sleep"));
        QVERIFY(!hostMounts().contains(seen.value(QStringLiteral("dir")).toUtf8()));
        // Finds a mount by this name as well, in case its entry does not contain the folder's
        // path.
        QVERIFY(!hostMounts().contains("orvek-run"));
        QCOMPARE(hostInterfaces(), interfacesBefore);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }
    void cleanup() { m_path.clear(); }

    void commandRunsBesideAnIsolatedDaemon()
    {
        // Taken before the run, since the listing made during the run and the one made after it
        // are both compared with this state.
        const QStringList interfacesBefore = hostInterfaces();
        QByteArray output;
        QCOMPARE(runFixture({QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                             QString::fromLatin1(reportScript)},
                            &output),
                 0);
        const QMap<QString, QString> seen = facts(output);

        // A private bus whose socket is in the fixture's temporary folder.
        const QString dir = seen.value(QStringLiteral("dir"));
        // The slash keeps a neighbour with the same beginning from matching, as /tmp/abcd would
        // for /tmp/abc.
        QVERIFY(dir.startsWith(m_tmp.path() + u'/'));
        QVERIFY2(seen.value(QStringLiteral("address")).startsWith(QStringLiteral("unix:path=") + dir + u'/'),
                 qPrintable(seen.value(QStringLiteral("address"))));
        QCOMPARE(seen.value(QStringLiteral("keyfiles")), dir + QStringLiteral("/keyfiles"));
        // nmcli finds the bus through DBUS_SYSTEM_BUS_ADDRESS, so this answer comes over the
        // private bus.
        QCOMPARE(seen.value(QStringLiteral("daemon-running")), QStringLiteral("running"));
        // The daemon's interfaces are in its namespace, not on the host.
        QCOMPARE(words(seen.value(QStringLiteral("namespace"))), (QStringList{"lo", "orvgw0", "orvup0"}));
        // A plain ls in the command sees the host's interfaces: the command itself stays outside
        // the daemon's network namespace.
        QCOMPARE(words(seen.value(QStringLiteral("host"))), interfacesBefore);

        verifyNothingLeft(seen, interfacesBefore);
    }

    void exitCodeIsTheCommands_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("success") << "true" << 0;
        QTest::newRow("failure") << "exit 3" << 3;
        // The shell kills itself. SIGKILL is 9, so the expected code is 128 + 9 = 137, as shells
        // report it.
        QTest::newRow("killed by a signal") << "kill -KILL $$" << 128 + SIGKILL;
    }
    void exitCodeIsTheCommands()
    {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QCOMPARE(runFixture({QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script}), exitCode);
        QCOMPARE(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void fixtureThatCannotStartGives125_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("refusedTool"); // put first on PATH, failing as unshare does when refused
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no daemon") << QStringList{"--networkmanager", "/nonexistent/NetworkManager"} << ""
                                   << QByteArray("could not start the fixture: NetworkManager exited");
        QTest::newRow("unshare refused") << QStringList{} << "unshare"
                                         << QByteArray("could not start the fixture: cannot make the network and mount "
                                                       "namespace");
        QTest::newRow("mount refused") << QStringList{} << "mount"
                                       << QByteArray("could not start the fixture: cannot make the network and mount "
                                                     "namespace");
    }
    // The command is "true", which would give 0, so 125 can only come from the fixture. The
    // message is compared too, as it tells which step failed.
    void fixtureThatCannotStartGives125()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, refusedTool);
        QFETCH(QByteArray, message);
        QTemporaryDir bin;
        if (!refusedTool.isEmpty()) {
            QFile tool(bin.filePath(refusedTool));
            QVERIFY(tool.open(QIODevice::WriteOnly));
            tool.write("#!/bin/sh\necho \"$(basename \"$0\"): Operation not permitted\" >&2\nexit 1\n");
            // Closed before the run: the text has to be on disk, and Linux refuses to execute a
            // file that is still open for writing.
            tool.close();
            // Without the execute permission the search along PATH would pass over this file and
            // find the real tool.
            QVERIFY(tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            m_path = bin.path() + u':' + qEnvironmentVariable("PATH");
        }
        QByteArray errors;
        QCOMPARE(runFixture(options + QStringList{QStringLiteral("--"), QStringLiteral("true")}, nullptr, &errors), 125);
        QVERIFY2(errors.contains(message), errors.constData());
        QCOMPARE(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A fixture ended from outside (Ctrl+C, or CTest's time-out, which kills)
    // leaves nothing: terminated, it stops everything itself; killed, its
    // processes die with it and the next fixture removes its folder.
    void endedFixtureLeavesNothing_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("terminated") << false;
        QTest::newRow("killed") << true;
    }
    void endedFixtureLeavesNothing()
    {
        QFETCH(bool, killed);
        const QStringList interfacesBefore = hostInterfaces();
        QProcess fixture;
        // The shell prints its own PID as "command", and exec then turns that same process into
        // sleep, so the PID is later checked against the name "sleep". "ready" is printed last:
        // once it is there, so are the other facts.
        startFixture(fixture, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                               QString::fromLatin1(reportScript) + QStringLiteral("echo command=$$\necho ready=yes\n"
                                                                                  "exec sleep 600\n")});
        QByteArray output;
        // Each read returns only what is new, and the output may come in pieces, so the pieces are
        // added up until the last line is in.
        QTRY_VERIFY_WITH_TIMEOUT((output += fixture.readAllStandardOutput()).contains("ready=yes"), runMs);
        const QMap<QString, QString> seen = facts(output);
        if (killed) {
            fixture.kill();
            QVERIFY(fixture.waitForFinished(runMs));
            // A killed fixture cannot wait for its processes, which may end a moment after it, so
            // this is polled. The terminated fixture stops them before it exits, and there one
            // look is enough.
            QTRY_VERIFY_WITH_TIMEOUT(!isRunning(seen.value(QStringLiteral("daemon")).toLongLong(), "NetworkManager")
                                         && !isRunning(seen.value(QStringLiteral("holder")).toLongLong(), "sleep")
                                         && !isRunning(seen.value(QStringLiteral("command")).toLongLong(), "sleep"),
                                     runMs);
            // This second run removes the folder of the killed one; without it verifyNothingLeft()
            // would still find that folder.
            QCOMPARE(runFixture({QStringLiteral("--"), QStringLiteral("true")}), 0);
        } else {
            fixture.terminate();
            QVERIFY(fixture.waitForFinished(runMs));
            // SIGTERM is 15, so the fixture ends by itself with 128 + 15 = 143.
            QCOMPARE(fixture.exitCode(), 128 + SIGTERM);
            QVERIFY(!isRunning(seen.value(QStringLiteral("command")).toLongLong(), "sleep"));
        }
        verifyNothingLeft(seen, interfacesBefore);
    }
};

QTEST_GUILESS_MAIN(RealNmFixtureTest)
#include "RealNmFixtureTest.moc"
