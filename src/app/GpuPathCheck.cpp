/*
 * Tests in two phases, around the construction of the application, whether drawing through the GPU
 * can work, and ends the process if it cannot. The first phase waits for the card and hooks Qt's
 * message handler; the second makes a trial OpenGL context, judges its renderer and unhooks. Each
 * failed check ends in leaveToFallback(), which never returns, so the code after a check may rely
 * on it having passed. The replaced handler is shared by the whole file, so only one object may
 * watch at a time.
 */
#include "GpuPathCheck.h"

#include "DisplayDevice.h"
#include "core/Diagnostics.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

namespace {

QtMessageHandler previousHandler = nullptr;

// Installed only while the platform starts: a fatal error there means the GPU
// path cannot start, and Qt's abort would only be restarted into the same.
void fatalMeansNoGpuPath(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        GpuPathCheck::leaveToFallback(QStringLiteral("the GPU path cannot start: ")
                                      + message.section(QLatin1Char('\n'), 0, 0));
    // Only messages that are not fatal get here.
    previousHandler(type, context, message);
}

} // namespace

// A negative wait selects the default of 5000 ms; 0 looks for the card once without waiting.
GpuPathCheck::GpuPathCheck(bool drawsThroughGpu, QString cardFolder, int cardWaitMs)
    : m_drawsThroughGpu(drawsThroughGpu), m_cardFolder(std::move(cardFolder)),
      m_cardWaitMs(cardWaitMs < 0 ? DisplayDevice::drmCardWaitMs : cardWaitMs)
{
}

// Covers an object destroyed between the two phases; after both, this does nothing.
GpuPathCheck::~GpuPathCheck()
{
    stopWatchingFatalErrors();
}

void GpuPathCheck::beforeApplication()
{
    if (!m_drawsThroughGpu)
        return;
    if (!DisplayDevice::waitForDrmCard(m_cardFolder, m_cardWaitMs))
        leaveToFallback(QStringLiteral("no DRM card in %1 after %2 s").arg(m_cardFolder).arg(m_cardWaitMs / 1000.0));
    previousHandler = qInstallMessageHandler(fatalMeansNoGpuPath);
    m_watching = true;
}

void GpuPathCheck::afterApplication()
{
    if (!m_drawsThroughGpu)
        return;
    QOpenGLContext context;
    if (!context.create())
        leaveToFallback(QStringLiteral("no OpenGL context can be made"));
    // The surface takes the format the context really got, as the two must be compatible for
    // makeCurrent().
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        leaveToFallback(QStringLiteral("the OpenGL context cannot be made current"));
    // A null answer becomes an empty name, which counts as no software renderer and so passes.
    const auto *renderer = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray rendererName(renderer ? renderer : "");
    context.doneCurrent();
    const QString problem = rendererProblem(rendererName, executableMemoryAllowed());
    if (!problem.isEmpty())
        leaveToFallback(problem);
    stopWatchingFatalErrors();
}

bool GpuPathCheck::isSoftwareRenderer(const QByteArray &glRenderer)
{
    const QByteArray name = glRenderer.toLower();
    return name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swrast")
        || name.contains("software rasterizer");
}

bool GpuPathCheck::executableMemoryAllowed()
{
    // What a JIT does: write code into a page, then make it executable.
    const long pageSize = sysconf(_SC_PAGESIZE);
    void *page = mmap(nullptr, size_t(pageSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return true; // out of memory tells nothing about the rule
    // Nothing is run from the page; whether the change of protection is granted is the whole
    // answer.
    const bool allowed = mprotect(page, size_t(pageSize), PROT_READ | PROT_EXEC) == 0;
    munmap(page, size_t(pageSize));
    return allowed;
}

QString GpuPathCheck::rendererProblem(const QByteArray &glRenderer, bool executableMemory)
{
    // It takes both to fail: "llvmpipe" passes where executable memory is allowed, and a hardware
    // renderer passes even where it is forbidden.
    if (executableMemory || !isSoftwareRenderer(glRenderer))
        return {};
    return QStringLiteral("OpenGL is drawn in software here (%1), which needs executable memory this process may not make")
        .arg(QString::fromUtf8(glRenderer));
}

void GpuPathCheck::leaveToFallback(const QString &reason)
{
    diagnostic(reason + QStringLiteral("; no usable GPU path, leaving the screen to the fallback"));
    // _exit() does not flush stdio, so the line just logged could be lost without this.
    std::fflush(stdout);
    std::fflush(stderr);
    // Straight out: this may run inside Qt's fatal-error path, half-way
    // through the platform's start, where no destructor should run.
    _exit(unusableExitStatus);
}

void GpuPathCheck::stopWatchingFatalErrors()
{
    // Without this check, an object that never watched would install previousHandler over whatever
    // handler is in place.
    if (!m_watching)
        return;
    qInstallMessageHandler(previousHandler);
    m_watching = false;
}
