// The benchmark's floor: what any Qt Quick program with the shell's imports
// costs. "--pulse" (or ORVEK_BENCH_PULSE=1) adds one looping opacity animation;
// "--text" adds one line of text in the default font, to show what starting
// the font system costs on its own.
#include "BenchProbe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstring>

int main(int argc, char *argv[])
{
    bool pulse = OrvekBenchProbe::envOn("ORVEK_BENCH_PULSE");
    bool text = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pulse") == 0)
            pulse = true;
        if (std::strcmp(argv[i], "--text") == 0)
            text = true;
    }

    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("pulse"), pulse}, {QStringLiteral("showText"), text}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/OrvekBenchFloor/floor/Floor.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    installBenchProbe(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));
    return app.exec();
}
