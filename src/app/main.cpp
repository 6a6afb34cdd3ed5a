#include "DisplayDevice.h"
#include "GpuPathCheck.h"
#include "ShellSetup.h"
#include "Startup.h"
#include "services/systemd/HangTrigger.h"
#include "services/systemd/ServiceNotifier.h"
#include "ui/navigation/WidgetNavigator.h"

#ifdef ORVEK_BENCH_PROBE
#include "BenchProbe.h"
#endif

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    // Without a usable GPU path the shell leaves at once, to the fallback.
    GpuPathCheck gpuPath(DisplayDevice::platformNeedsDrmCard());
    gpuPath.beforeApplication();
    ShellSetup::beforeApplication();
    QGuiApplication app(argc, argv);
    gpuPath.afterApplication();
    ShellSetup::configureApplication();
    // Readiness and the watchdog, when systemd runs the shell as a service.
    ServiceNotifier serviceNotifier;
    HangTrigger::installFromEnvironment();

    QQmlApplicationEngine engine;
    ShellSetup::configureEngine(engine);

    Startup startup;
    ShellSetup::loadWhenReady(startup, engine, [&engine] {
        engine.load(WidgetNavigator::typeUrl(QStringLiteral("Orvek.App"), QStringLiteral("OrvekShell")));
    }, [&serviceNotifier](QQuickWindow *window) {
        serviceNotifier.readyAtFirstFrame(window);
#ifdef ORVEK_BENCH_PROBE
        // Start-up and idle measurements; off unless ORVEK_BENCH_* is set.
        installBenchProbe(window);
#else
        Q_UNUSED(window);
#endif
    });
    startup.run();
    return app.exec();
}
