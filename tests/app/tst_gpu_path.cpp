#include "app/GpuPathCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef PR_SET_MDWE
#define PR_SET_MDWE 65
#define PR_MDWE_REFUSE_EXEC_GAIN 1
#endif

// How the shell leaves for the fallback when it cannot draw through the GPU:
// the start checked in a process of its own (gpu_path_probe), since leaving
// ends the process.
class GpuPathTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void start_data();
    void start();
    void softwareRenderer_data();
    void softwareRenderer();
    void softwareGlWhereExecutableMemoryIsForbidden_data();
    void softwareGlWhereExecutableMemoryIsForbidden();
    void executableMemoryForbidden();
    void serviceDoesNotRestartForTheStatus();
};

namespace {

struct ProbeResult
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QStringList lines;
    QString errors;
    qint64 elapsedMs = 0;
};

ProbeResult runProbe(const QProcessEnvironment &environment, const QStringList &arguments)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    probe.start(QStringLiteral(GPU_PATH_PROBE), arguments);
    ProbeResult result;
    if (!probe.waitForFinished(120000))
        return result;
    result.elapsedMs = timer.elapsed();
    result.exitCode = probe.exitCode();
    result.exitStatus = probe.exitStatus();
    result.lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.errors = QString::fromUtf8(probe.readAllStandardError());
    return result;
}

const QString leaving = QStringLiteral("; no usable GPU path, leaving the screen to the fallback");

} // namespace

void GpuPathTest::start_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("environment"); // NAME=value, %1 is the card folder
    QTest::addColumn<bool>("card");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line"); // a pattern, %1 is the card folder

    const int unusable = GpuPathCheck::unusableExitStatus;
    QTest::newRow("no card within the wait")
        << "eglfs" << QStringList() << false << 300 << QStringList() << unusable
        << "^no DRM card in %1 after 0\\.3 s" + QRegularExpression::escape(leaving) + "$";
    // eglfs ends the process (qFatal) when it cannot open the card.
    QTest::newRow("eglfs cannot open the card")
        << "eglfs"
        << QStringList{"QT_QPA_EGLFS_INTEGRATION=eglfs_kms", "QT_QPA_EGLFS_KMS_CONFIG=%1/kms.json"}
        << true << 300 << QStringList() << unusable
        << "^the GPU path cannot start: \\S.*" + QRegularExpression::escape(leaving) + "$";
    // Qt's offscreen platform makes no OpenGL context without a display.
    QTest::newRow("no OpenGL context")
        << "offscreen" << QStringList() << true << 300 << QStringList{"--gpu"} << unusable
        << "^no OpenGL context can be made" + QRegularExpression::escape(leaving) + "$";
    // Another platform: no wait for a card and no check at all.
    QTest::newRow("not drawing through the GPU")
        << "offscreen" << QStringList() << false << 60000 << QStringList() << 0 << "^GPU path usable$";
}

void GpuPathTest::start()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, environment);
    QFETCH(bool, card);
    QFETCH(int, waitMs);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, line);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    // A stand-in for the card node: the wait looks at names and system files.
    if (card)
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/card0")).constData(), 0600), 0);
    // A card eglfs is told to open and cannot.
    QFile kmsConfig(folder + QStringLiteral("/kms.json"));
    QVERIFY(kmsConfig.open(QIODevice::WriteOnly));
    kmsConfig.write(QStringLiteral(R"({ "device": "%1/missing-card" })").arg(folder).toUtf8());
    kmsConfig.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1).arg(folder));

    const ProbeResult result = runProbe(env, QStringList{folder, QString::number(waitMs)} + options);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QVERIFY2(result.exitCode == exitCode,
             qPrintable(QStringLiteral("exit code %1; output %2; errors %3")
                            .arg(result.exitCode).arg(result.lines.join(QLatin1Char('|')), result.errors)));
    // Exactly one line, which says why.
    QCOMPARE(result.lines.size(), 1);
    const QRegularExpression pattern(line.arg(QRegularExpression::escape(folder)));
    QVERIFY2(pattern.match(result.lines.first()).hasMatch(), qPrintable(result.lines.first()));
    // A platform that draws without the GPU does not wait for a card.
    if (exitCode == 0)
        QVERIFY(result.elapsedMs < waitMs);
}

void GpuPathTest::softwareRenderer_data()
{
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("softpipe") << QByteArray("softpipe") << true;
    QTest::newRow("classic swrast") << QByteArray("Software Rasterizer") << true;
    QTest::newRow("kms_swrast") << QByteArray("Mesa kms_swrast") << true;
    QTest::newRow("V3D") << QByteArray("V3D 4.2") << false;
    QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    QTest::newRow("Mali") << QByteArray("Mali-G52") << false;
    QTest::newRow("none") << QByteArray() << false;
}

// A software renderer is refused only where executable memory is forbidden:
// elsewhere (a desktop without the service's sandbox) it draws fine.
void GpuPathTest::softwareRenderer()
{
    QFETCH(QByteArray, renderer);
    QFETCH(bool, software);
    QCOMPARE(GpuPathCheck::isSoftwareRenderer(renderer), software);
    QVERIFY(GpuPathCheck::rendererProblem(renderer, true).isEmpty());
    const QString problem = GpuPathCheck::rendererProblem(renderer, false);
    QCOMPARE(!problem.isEmpty(), software);
    if (software)
        QVERIFY2(problem.contains(QString::fromUtf8(renderer)), qPrintable(problem));
}

void GpuPathTest::softwareGlWhereExecutableMemoryIsForbidden_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");
    QTest::newRow("allowed") << QStringList() << 0 << "^GPU path usable$";
    QTest::newRow("forbidden") << QStringList{"--deny-executable-memory"} << int(GpuPathCheck::unusableExitStatus)
                               << "^OpenGL is drawn in software here \\(llvmpipe[^;]*\\), which needs executable memory[^;]*" + QRegularExpression::escape(leaving) + "$";
}

// Mesa's llvmpipe through EGL, as a device without a GPU driver has it, here
// on an X server without GPU (ctest runs this under xvfb-run): refused, before
// it draws, only where executable memory is forbidden.
void GpuPathTest::softwareGlWhereExecutableMemoryIsForbidden()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsSet("ORVEK_TEST_SOFTWARE_GL_DISPLAY"))
        QSKIP("needs an X server that draws in software (shell_gpu_path_software_gl runs it under Xvfb)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("card0"))).constData(), 0600), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("xcb_egl"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    const ProbeResult result = runProbe(env, QStringList{dir.path(), QStringLiteral("300"), QStringLiteral("--gpu")} + options);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    if (result.exitCode == 77)
        QSKIP("this kernel cannot forbid executable memory (PR_SET_MDWE)");
    QVERIFY2(result.exitCode == exitCode,
             qPrintable(QStringLiteral("exit code %1; output %2; errors %3")
                            .arg(result.exitCode).arg(result.lines.join(QLatin1Char('|')), result.errors)));
    QCOMPARE(result.lines.size(), 1);
    QVERIFY2(QRegularExpression(line).match(result.lines.first()).hasMatch(), qPrintable(result.lines.first()));
}

// The check sees the rule the way a JIT meets it, here the kernel's form of
// it (the service's is a system call filter that refuses the same calls).
void GpuPathTest::executableMemoryForbidden()
{
    QVERIFY(GpuPathCheck::executableMemoryAllowed());
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (prctl(PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN, 0L, 0L, 0L) != 0)
            _exit(77);
        _exit(GpuPathCheck::executableMemoryAllowed() ? 1 : 0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        QSKIP("this kernel cannot forbid executable memory (PR_SET_MDWE)");
    QCOMPARE(WEXITSTATUS(status), 0);
}

// The status the shell leaves with is the one its unit does not restart for.
void GpuPathTest::serviceDoesNotRestartForTheStatus()
{
    QFile unit(QStringLiteral(ORVEK_SOURCE_DIR "/packaging/systemd/orvek-shell.service.in"));
    QVERIFY(unit.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(unit.readAll());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^RestartPreventExitStatus=(.*)$"), QRegularExpression::MultilineOption)
            .match(text);
    QVERIFY(match.hasMatch());
    QCOMPARE(match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts),
             QStringList{QString::number(GpuPathCheck::unusableExitStatus)});
    QVERIFY(text.contains(QStringLiteral("\nOnFailure=orvek-shell-fallback.service\n")));
}

QTEST_GUILESS_MAIN(GpuPathTest)
#include "tst_gpu_path.moc"
