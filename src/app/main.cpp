#include "FontConfiguration.h"
#include "Startup.h"
#include "ui/navigation/WidgetNavigator.h"
#include "ui/theme/Theme.h"

#ifdef ORVEK_BENCH_PROBE
#include "BenchProbe.h"
#endif

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    // The password sheet's on-screen keyboard.
    if (!qEnvironmentVariableIsSet("QT_IM_MODULE"))
        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    FontConfiguration::install();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvek Shell"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Theme::instance().registerFonts();
    QGuiApplication::setPalette(Theme::instance().palette());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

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
