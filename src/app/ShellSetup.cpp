#include "ShellSetup.h"

#include "FontConfiguration.h"
#include "ui/theme/Theme.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickStyle>

namespace ShellSetup {

void beforeApplication()
{
    if (!qEnvironmentVariableIsSet("QT_IM_MODULE"))
        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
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

} // namespace ShellSetup
