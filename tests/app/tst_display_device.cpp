/*
 * Checks how the shell decides that it needs a DRM card and how it waits for one. The first test
 * sets the platform variable and asks for the decision; the others build a device folder in a
 * temporary directory and time the wait on it. While waiting, they collect diagnostic lines in a
 * local list, which must stay empty.
 */
#include "app/DisplayDevice.h"
#include "core/Diagnostics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <future>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// A stand-in for a device node: the wait looks at names and at system files
// (a fifo is what an unprivileged test can make).
bool makeNode(const QString &path)
{
    // Creating a real device node takes privileges; 0 from mkfifo means the fifo was made.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

class DisplayDeviceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void platform_data();
    void platform();
    void cardAlreadyThere_data();
    void cardAlreadyThere();
    void cardComesDuringTheWait();
};

void DisplayDeviceTest::platform_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("needsCard");
    QTest::newRow("eglfs") << QByteArray("eglfs") << true;
    // Only the part before the colon names the platform, while "eglfsx" below shows that a mere
    // prefix is not enough.
    QTest::newRow("eglfs with options") << QByteArray("eglfs:/dev/fb1") << true;
    QTest::newRow("linuxfb") << QByteArray("linuxfb") << false;
    QTest::newRow("offscreen") << QByteArray("offscreen") << false;
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("eglfsx") << QByteArray("eglfsx") << false;
}

void DisplayDeviceTest::platform()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, needsCard);
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    // The "unset" row holds a null QByteArray, which removes the variable instead of setting it to
    // an empty value.
    if (value.isNull())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", value);
    QCOMPARE(DisplayDevice::platformNeedsDrmCard(), needsCard);
    qputenv("QT_QPA_PLATFORM", saved);
}

void DisplayDeviceTest::cardAlreadyThere_data()
{
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<bool>("found");
    QTest::newRow("card0") << QStringList{"card0", "renderD128"} << true;
    QTest::newRow("card1 only") << QStringList{"card1"} << true;
    QTest::newRow("render node only") << QStringList{"renderD128"} << false;
    QTest::newRow("not a card number") << QStringList{"cardx", "card"} << false;
    QTest::newRow("empty folder") << QStringList{} << false;
    // "-" is a marker, not a node name: the test then leaves the folder itself out.
    QTest::newRow("no folder") << QStringList{"-"} << false;
}

// A card there: no wait. None: false after the time given. The wait itself
// logs nothing: the shell says once why it leaves (tst_gpu_path).
void DisplayDeviceTest::cardAlreadyThere()
{
    QFETCH(QStringList, nodes);
    QFETCH(bool, found);
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("dri"));
    if (nodes == QStringList{"-"}) {
        nodes.clear();
    } else {
        QVERIFY(QDir().mkdir(folder));
    }
    for (const QString &node : nodes)
        QVERIFY(makeNode(folder + QLatin1Char('/') + node));

    QStringList lines;
    setDiagnosticSink([&lines](const QString &line) { lines << line; });
    QElapsedTimer timer;
    timer.start();
    const bool result = DisplayDevice::waitForDrmCard(folder, 300);
    // The sink refers to the local list, so it is removed before the checks, which return from the
    // function when they fail.
    setDiagnosticSink({});
    QCOMPARE(result, found);
    QCOMPARE(lines, QStringList());
    // A card that is there must be found before the 300 ms run out; without one, the wait must
    // last them in full.
    if (found)
        QVERIFY(timer.elapsed() < 300);
    else
        QVERIFY(timer.elapsed() >= 300);
}

// The kernel makes the card while the shell waits: it goes on at once.
void DisplayDeviceTest::cardComesDuringTheWait()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("dri"));
    QStringList lines;
    setDiagnosticSink([&lines](const QString &line) { lines << line; });
    // The wait runs in its own thread so that this one can make the card meanwhile.
    auto waiting = std::async(std::launch::async, [folder] { return DisplayDevice::waitForDrmCard(folder, 120000); });
    // Gives the wait time to start while even the folder is missing, so both the folder and the
    // card appear under it.
    QThread::msleep(200);
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(makeNode(folder + QStringLiteral("/card0")));
    // 60 s is half the wait's own limit of 120 s, so a result by then cannot come from its
    // timeout.
    QVERIFY(waiting.wait_for(std::chrono::seconds(60)) == std::future_status::ready);
    setDiagnosticSink({});
    QVERIFY(waiting.get());
    QCOMPARE(lines, QStringList());
}

// Without a GUI application, no platform plugin is loaded for the values the first test sets.
QTEST_GUILESS_MAIN(DisplayDeviceTest)
#include "tst_display_device.moc"
