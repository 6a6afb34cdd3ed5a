#include "app/ShellSetup.h"
#include "core/Clock.h"
#include "core/PreferencesStore.h"
#include "services/networkmanager/NetworkManagerClient.h"
#include "support/ScreenCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

// Lets a view test start from an empty preferences file and the system clock.
class TestSupport : public QObject
{
    Q_OBJECT
public:
    explicit TestSupport(QString dataHome) : m_dataHome(std::move(dataHome)) { }
    // Stores a value as if an earlier run had written it.
    Q_INVOKABLE void writePreference(const QString &key, const QJsonValue &value)
    {
        PreferencesStore::instance().writeValue(key, value);
    }
    Q_INVOKABLE QJsonValue readPreference(const QString &key)
    {
        return PreferencesStore::instance().readAll().value(key);
    }
    // The preferences file as it is on disk (empty when there is none).
    Q_INVOKABLE QVariantMap preferencesFile() const
    {
        QFile file(PreferencesStore::filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    }

    // Runs sim/orvek-cm with the arguments against the test's private bus
    // and returns its standard output; a failure fails the running test.
    Q_INVOKABLE QString cm(const QStringList &arguments) { return runTool(QStringLiteral(ORVEK_CM), arguments); }

    // Runs sim/nm-sim (next to sim/orvek-cm) with the arguments against the
    // simulated NetworkManager and returns its standard output; "<failed>"
    // when it fails.
    Q_INVOKABLE QString nmSim(const QStringList &arguments)
    {
        return runTool(QFileInfo(QStringLiteral(ORVEK_CM)).dir().filePath(QStringLiteral("nm-sim")), arguments);
    }

    // Runs sim/logind-sim with the arguments, like cm().
    Q_INVOKABLE QString logind(const QStringList &arguments)
    {
        return runTool(QStringLiteral(ORVEK_LOGIND_SIM), arguments);
    }

    // A file name in the test's private data home, for images a test saves.
    Q_INVOKABLE QString scratchFile(const QString &name) const { return m_dataHome + QLatin1Char('/') + name; }

    // Sets the NetworkManager mock's global state (an NMState number).
    Q_INVOKABLE bool setNetworkManagerState(uint state)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetGlobalConnectionState"));
        call << state;
        return QDBusConnection::systemBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }

    // What zbarimg (Debian zbar-tools) reads from the QR code in the image
    // at `path`, as it prints it; "<failed>" when it reads nothing.
    Q_INVOKABLE QString decodeQr(const QString &path)
    {
        return runTool(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), path });
    }

    // The shell's clock: frozen at `ms` (since the epoch), and read.
    Q_INVOKABLE void pinClock(double ms)
    {
        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC));
    }
    Q_INVOKABLE double clockMs() const { return double(Clock::instance().nowMs()); }

    Q_INVOKABLE void resetPreferences()
    {
        QDir(m_dataHome + QStringLiteral("/orvek-shell")).removeRecursively();
        QDir(m_dataHome + QStringLiteral("/tst_qml")).removeRecursively();
        PreferencesStore::instance().unloadForTests();
        Clock::instance().useSystemTime();
    }

private:
    // Runs a tool to its end; its standard output, or "<failed>" with a
    // warning when it fails.
    static QString runTool(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            qWarning() << QFileInfo(program).fileName() << arguments << "failed";
            return QStringLiteral("<failed>");
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString m_dataHome;
};

// Every view test runs in a private data home.
class Setup : public QObject
{
    Q_OBJECT
public:
    // Before the application exists, as the shell does it.
    Setup() { ShellSetup::beforeApplication(); }

public Q_SLOTS:
    void applicationAvailable()
    {
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        ShellSetup::configureApplication();
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        ShellSetup::configureEngine(*engine);
        qmlRegisterSingletonInstance("OrvekTest", 1, 0, "TestSupport", new TestSupport(m_dataHome.path()));
        qmlRegisterSingletonInstance("OrvekTest", 1, 0, "ScreenCheck", new ScreenCheck(engine));
        // As at start-up: the status bar reads NetworkManager through it.
        nmClient().connectAsync();
    }

private:
    QTemporaryDir m_dataHome;
};

QUICK_TEST_MAIN_WITH_SETUP(orvek_views, Setup)
#include "tst_qml.moc"
