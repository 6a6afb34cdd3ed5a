#include "BenchProbe.h"
#include "FontConfiguration.h"
#include "Startup.h"
#include "Theme.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OrvekPlugin)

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
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvek/OrvekShell.qml")));
        if (engine.rootObjects().isEmpty()) {
            QCoreApplication::exit(1);
            return;
        }
        // Start-up and idle measurements; off unless ORVEK_BENCH_* is set.
        installBenchProbe(qobject_cast<QQuickWindow *>(engine.rootObjects().first()));
    }, Qt::QueuedConnection);
    startup.run();
    return app.exec();
}
