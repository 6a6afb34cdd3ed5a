// The benchmark's floor: what any Qt Quick program with the shell's imports
// costs. "--pulse" (or ORVEK_BENCH_PULSE=1) adds one looping opacity animation;
// "--text" adds one line of text in the default font, to show what starting
// the font system costs on its own. "--mandated" is what the shell cannot
// skip: it creates a NetworkManager client asynchronously, waits until it is
// ready, and only then shows the window with its line of text.
// "--shell-fonts" sets fontconfig up as the shell does, for a like-for-like
// figure; the floors proper start fontconfig as any Qt program does.
#include "app/FontConfiguration.h"
#include "BenchProbe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <NetworkManager.h>

#include <cstdio>
#include <cstring>

namespace {

struct Floor
{
    QQmlApplicationEngine engine;
    bool pulse = false;
    bool text = false;

    bool show()
    {
        engine.setInitialProperties({{QStringLiteral("pulse"), pulse}, {QStringLiteral("showText"), text}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/OrvekBenchFloor/floor/Floor.qml")));
        if (engine.rootObjects().isEmpty())
            return false;
        installBenchProbe(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));
        return true;
    }
};

void onClientCreated(GObject *, GAsyncResult *result, gpointer data)
{
    auto *floor = static_cast<Floor *>(data);
    GError *error = nullptr;
    NMClient *client = nm_client_new_finish(result, &error);
    if (!client) {
        std::fprintf(stderr, "bench-floor: NetworkManager client failed: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        QCoreApplication::exit(1);
        return;
    }
    // Kept for the process, like the shell's. The window is made from the
    // event loop, not inside libnm's callback, so profiles charge it to Qt.
    QTimer::singleShot(0, qApp, [floor] {
        if (!floor->show())
            QCoreApplication::exit(1);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    bool pulse = OrvekBenchProbe::envOn("ORVEK_BENCH_PULSE");
    bool text = false;
    bool mandated = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pulse") == 0)
            pulse = true;
        if (std::strcmp(argv[i], "--text") == 0)
            text = true;
        if (std::strcmp(argv[i], "--mandated") == 0)
            mandated = text = true;
        if (std::strcmp(argv[i], "--shell-fonts") == 0)
            FontConfiguration::install();
    }

    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Floor floor;
    floor.pulse = pulse;
    floor.text = text;

    if (mandated) {
        // Qt's GLib event dispatcher runs libnm's callback on this thread.
        nm_client_new_async(nullptr, onClientCreated, &floor);
    } else if (!floor.show()) {
        return 1;
    }
    return app.exec();
}
