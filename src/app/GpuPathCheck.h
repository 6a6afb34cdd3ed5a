#pragma once

#include <QByteArray>
#include <QString>

// The service draws through the GPU (eglfs). On a device where that cannot
// work (no DRM card, an EGL that makes no context, Mesa's software GL where
// executable memory is forbidden) starting again cannot help: the shell says
// why in one line and exits with a status of its own, which the service does
// not restart for but fails at once, so its fallback on the framebuffer takes
// the screen without a round of restarts. Every other failure is restarted
// as before.
class GpuPathCheck
{
public:
    // The service's unit lists this in RestartPreventExitStatus= (69 is
    // EX_UNAVAILABLE: a service the program needs is not there).
    static constexpr int unusableExitStatus = 69;

    // `drawsThroughGpu` is normally whether the platform is eglfs; nothing is
    // checked without it.
    explicit GpuPathCheck(bool drawsThroughGpu, QString cardFolder = QStringLiteral("/dev/dri"),
                          int cardWaitMs = -1);
    ~GpuPathCheck();
    GpuPathCheck(const GpuPathCheck &) = delete;
    GpuPathCheck &operator=(const GpuPathCheck &) = delete;

    // Before the QGuiApplication exists: waits for the DRM card, then takes
    // Qt's fatal errors (eglfs aborts that way when it cannot open the card
    // or make an EGL display) as the GPU path failing.
    void beforeApplication();
    // Once it exists, before any QML: an OpenGL context can be made current
    // and can draw here. Then Qt's fatal errors are Qt's again.
    void afterApplication();

    // Mesa's software rasterisers; they compile shaders to machine code at
    // run time.
    static bool isSoftwareRenderer(const QByteArray &glRenderer);
    // Whether this process may make memory executable, which a JIT compiler
    // needs; MemoryDenyWriteExecute= forbids it.
    static bool executableMemoryAllowed();
    // Why a context with this renderer cannot draw here; empty when it can.
    static QString rendererProblem(const QByteArray &glRenderer, bool executableMemory);

    // One log line with the reason, then the exit with unusableExitStatus.
    [[noreturn]] static void leaveToFallback(const QString &reason);

private:
    void stopWatchingFatalErrors();

    bool m_drawsThroughGpu;
    QString m_cardFolder;
    int m_cardWaitMs;
    bool m_watching = false;
};
