#include "ShellSetup.h"

#include "FontConfiguration.h"
#include "Startup.h"
#include "ui/theme/Theme.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace ShellSetup {

void beforeApplication()
{
    if (!qEnvironmentVariableIsSet("QT_IM_MODULE"))
        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    // Glyphs up to 160 px (the clock, the task icons, the survey's question)
    // are rasterised once into Qt's glyph cache like all smaller text; above
    // Qt's default of 64 px the software renderer fills every glyph as a
    // path again on each repaint.
    if (!qEnvironmentVariableIsSet("QT_MAX_CACHED_GLYPH_SIZE"))
        qputenv("QT_MAX_CACHED_GLYPH_SIZE", "160");
    FontConfiguration::install();
}

void configureApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Orvek Shell"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Theme::instance().registerFonts();
    QGuiApplication::setPalette(Theme::instance().palette());
}

void configureEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

void loadWhenReady(Startup &startup, QQmlApplicationEngine &engine, std::function<void()> load,
                   std::function<void(QQuickWindow *)> shown)
{
    QObject::connect(&startup, &Startup::showShell, &engine, [&engine, load, shown] {
        load();
        auto *window = engine.rootObjects().isEmpty()
            ? nullptr
            : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window) {
            QCoreApplication::exit(1);
            return;
        }
        if (shown)
            shown(window);
    }, Qt::QueuedConnection);
}

} // namespace ShellSetup
