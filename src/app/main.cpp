#include "ShellSetup.h"
#include "Startup.h"
#include "ui/navigation/WidgetNavigator.h"

#ifdef ORVEK_BENCH_PROBE
#include "BenchProbe.h"
#endif

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    ShellSetup::beforeApplication();
    QGuiApplication app(argc, argv);
    ShellSetup::configureApplication();

    QQmlApplicationEngine engine;
    ShellSetup::configureEngine(engine);

    Startup startup;
    // Queued: the shell loads from the event loop, not inside libnm's
    // callback that reports the client ready.
    QObject::connect(&startup, &Startup::showShell, &engine, [&engine] {
        engine.load(WidgetNavigator::typeUrl(QStringLiteral("Orvek.App"), QStringLiteral("OrvekShell")));
        if (engine.rootObjects().isEmpty()) {
            QCoreApplication::exit(1);
            return;
        }
#ifdef ORVEK_BENCH_PROBE
        // Start-up and idle measurements; off unless ORVEK_BENCH_* is set.
        installBenchProbe(qobject_cast<QQuickWindow *>(engine.rootObjects().first()));
#endif
    }, Qt::QueuedConnection);
    startup.run();
    return app.exec();
}
