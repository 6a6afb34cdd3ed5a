// The benchmark's floor: what any Qt Quick program with the shell's imports
// costs. "--pulse" (or ORVEK_BENCH_PULSE=1) adds one looping opacity animation.
#include "BenchProbe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstring>

int main(int argc, char *argv[])
{
    bool pulse = OrvekBenchProbe::envOn("ORVEK_BENCH_PULSE");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pulse") == 0)
            pulse = true;
    }

    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("pulse"), pulse}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/OrvekBenchFloor/floor/Floor.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    installBenchProbe(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));
    return app.exec();
}
