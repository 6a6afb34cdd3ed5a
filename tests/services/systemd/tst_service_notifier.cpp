#include "services/systemd/ServiceNotifier.h"

#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// systemd's end of the notify protocol: a datagram socket that keeps what it
// receives until read.
class FakeNotifySocket
{
public:
    explicit FakeNotifySocket(const QString &path)
        : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        qstrncpy(address.sun_path, bytes.constData(), sizeof address.sun_path);
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~FakeNotifySocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isBound() const { return m_bound; }
    QString path() const { return m_path; }

    // Every message received since the last call.
    QStringList drain()
    {
        QStringList messages;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n < 0)
                break;
            messages << QString::fromUtf8(buffer, int(n));
        }
        m_received << messages;
        return messages;
    }
    // Whether a message with this line arrived (read now or before).
    bool received(const QString &line)
    {
        drain();
        for (const QString &message : std::as_const(m_received)) {
            if (message.split(QLatin1Char('\n')).contains(line))
                return true;
        }
        return false;
    }
    int count(const QString &line)
    {
        drain();
        int n = 0;
        for (const QString &message : std::as_const(m_received))
            n += message.split(QLatin1Char('\n')).count(line);
        return n;
    }

private:
    QString m_path;
    int m_fd = -1;
    bool m_bound = false;
    QStringList m_received;
};

// The service environment systemd would give, undone at the end.
class ServiceEnvironment
{
public:
    ServiceEnvironment(const QString &socket, const QByteArray &watchdogUsec, const QByteArray &watchdogPid)
    {
        set("NOTIFY_SOCKET", socket.toUtf8());
        set("WATCHDOG_USEC", watchdogUsec);
        set("WATCHDOG_PID", watchdogPid);
    }
    ~ServiceEnvironment()
    {
        for (const char *name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
            qunsetenv(name);
    }

private:
    static void set(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
};

} // namespace

class ServiceNotifierTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void watchdogInterval_data();
    void watchdogInterval();
    void readyAfterFirstFrame();
    void pingsStopWhileGuiThreadBlocked();
    void withoutSystemd();
    void shellNotifiesAndHangs();

private:
    QTemporaryDir m_dir;
};

void ServiceNotifierTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
        qunsetenv(name);
}

void ServiceNotifierTest::watchdogInterval_data()
{
    QTest::addColumn<QByteArray>("usec");
    QTest::addColumn<QByteArray>("pid");
    QTest::addColumn<int>("pingMs");

    const QByteArray ours = QByteArray::number(qint64(::getpid()));
    QTest::newRow("20 s, any process") << QByteArray("20000000") << QByteArray() << 10000;
    QTest::newRow("20 s, this process") << QByteArray("20000000") << ours << 10000;
    QTest::newRow("another process's") << QByteArray("20000000") << QByteArray("1") << 0;
    QTest::newRow("no watchdog") << QByteArray() << QByteArray() << 0;
    QTest::newRow("zero") << QByteArray("0") << QByteArray() << 0;
    QTest::newRow("not a number") << QByteArray("20s") << QByteArray() << 0;
}

void ServiceNotifierTest::watchdogInterval()
{
    QFETCH(QByteArray, usec);
    QFETCH(QByteArray, pid);
    QFETCH(int, pingMs);

    FakeNotifySocket socket(m_dir.filePath(QStringLiteral("interval")));
    QVERIFY(socket.isBound());
    ServiceEnvironment environment(socket.path(), usec, pid);
    ServiceNotifier notifier;
    QCOMPARE(notifier.watchdogIntervalUsec(), pingMs ? usec.toLongLong() : 0);
    if (pingMs)
        QCOMPARE(notifier.pingIntervalMs(), pingMs);
    QFile::remove(socket.path());
}

// READY=1 only once the window has drawn: not while it is hidden, and a frame
// is already counted when it arrives.
void ServiceNotifierTest::readyAfterFirstFrame()
{
    FakeNotifySocket socket(m_dir.filePath(QStringLiteral("ready")));
    QVERIFY(socket.isBound());
    ServiceEnvironment environment(socket.path(), QByteArray(), QByteArray());
    ServiceNotifier notifier;

    QQuickWindow window;
    window.resize(200, 100);
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    QSignalSpy ready(&notifier, &ServiceNotifier::ready);
    notifier.readyAtFirstFrame(&window);
    QCoreApplication::processEvents();
    QVERIFY(socket.drain().isEmpty());
    QVERIFY(!notifier.isReady());

    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(socket.received(QStringLiteral("READY=1")), 30000);
    QVERIFY(frames.count() >= 1);
    QCOMPARE(ready.count(), 1);
    QVERIFY(notifier.isReady());

    // Once only, however many frames follow.
    window.update();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, 30000);
    QCoreApplication::processEvents();
    QCOMPARE(socket.count(QStringLiteral("READY=1")), 1);
    QCOMPARE(ready.count(), 1);
    QFile::remove(socket.path());
}

// The pings come from this thread's event loop: while it is blocked none is
// sent, afterwards they resume.
void ServiceNotifierTest::pingsStopWhileGuiThreadBlocked()
{
    FakeNotifySocket socket(m_dir.filePath(QStringLiteral("watchdog")));
    QVERIFY(socket.isBound());
    ServiceEnvironment environment(socket.path(), QByteArray("200000"), QByteArray());
    ServiceNotifier notifier;
    QCOMPARE(notifier.pingIntervalMs(), 100);

    QTRY_VERIFY_WITH_TIMEOUT(socket.count(QStringLiteral("WATCHDOG=1")) >= 2, 30000);
    socket.drain();
    // Ten ping intervals without an event loop: no ping may reach the socket.
    QThread::msleep(1000);
    QCOMPARE(socket.drain(), QStringList());
    const int before = socket.count(QStringLiteral("WATCHDOG=1"));
    QTRY_VERIFY_WITH_TIMEOUT(socket.count(QStringLiteral("WATCHDOG=1")) > before, 30000);
    QFile::remove(socket.path());
}

// Not started by systemd: no pings, and readiness is only a signal.
void ServiceNotifierTest::withoutSystemd()
{
    ServiceNotifier notifier;
    QCOMPARE(notifier.watchdogIntervalUsec(), 0);
    QQuickWindow window;
    window.resize(200, 100);
    QSignalSpy ready(&notifier, &ServiceNotifier::ready);
    notifier.readyAtFirstFrame(&window);
    window.show();
    QVERIFY(ready.wait(30000));
    QVERIFY(notifier.isReady());
}

// The shell itself, as systemd would start it: READY=1 and pings, and once its
// GUI thread is blocked (the test-only SIGUSR2 trigger) no more pings while
// it stays alive, which is what makes systemd's watchdog kill it.
void ServiceNotifierTest::shellNotifiesAndHangs()
{
    FakeNotifySocket socket(m_dir.filePath(QStringLiteral("shell")));
    QVERIFY(socket.isBound());
    QTemporaryDir data;
    QVERIFY(data.isValid());

    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), socket.path());
    const int watchdogMs = 1000;
    environment.insert(QStringLiteral("WATCHDOG_USEC"), QString::number(watchdogMs * 1000));
    environment.insert(QStringLiteral("ORVEK_HANG_ON_SIGUSR2"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    environment.insert(QStringLiteral("HOME"), data.path());
    shell.setProcessEnvironment(environment);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral(ORVEK_SHELL), {});
    QVERIFY(shell.waitForStarted(30000));
    auto stop = qScopeGuard([&shell] {
        shell.kill();
        shell.waitForFinished(30000);
    });

    QTRY_VERIFY_WITH_TIMEOUT(socket.received(QStringLiteral("READY=1")), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(socket.count(QStringLiteral("WATCHDOG=1")) >= 2, 30000);

    QByteArray output;
    ::kill(pid_t(shell.processId()), SIGUSR2);
    QTRY_VERIFY_WITH_TIMEOUT((output += shell.readAll()).contains("SIGUSR2: blocking the GUI thread"), 30000);
    // Pings are sent on the GUI thread, so all of them came before that line.
    socket.drain();
    // Three watchdog intervals: a live event loop would ping six times.
    QTest::qWait(3 * watchdogMs);
    QCOMPARE(socket.drain(), QStringList());
    QCOMPARE(shell.state(), QProcess::Running);
}

QTEST_MAIN(ServiceNotifierTest)
#include "tst_service_notifier.moc"
