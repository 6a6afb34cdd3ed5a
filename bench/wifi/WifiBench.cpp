// The Wi-Fi page alone in a window, as the settings window shows it, for
// bench/wifi.py: the frame probe of BenchProbe.h, and on stderr how long each
// rebuild of the available list takes ("rebuild rows=<n> reset_us=<us>") and
// the frame that follows it ("frame-after-rebuild us=<us>": from the start of
// the frame's synchronisation to its swap).
#include "app/ShellSetup.h"
#include "app/Startup.h"
#include "BenchProbe.h"
#include "features/settings/wifi/WifiNetworkListModel.h"
#include "features/settings/wifi/WifiWidgetState.h"
#include "services/networkmanager/NetworkManagerClient.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

namespace {

const char *pageQml = R"(
import QtQuick
import QtQuick.Window
import Orvek.Theme
import Orvek.Settings.Wifi
Window {
    width: 1280 * 0.3
    height: 800
    visible: true
    color: Theme.background
    WifiWidget { anchors.fill: parent }
}
)";

// Times the list's model resets and the frame after each.
void watchRebuilds(QQuickWindow *window, WifiWidgetState *state)
{
    WifiNetworkListModel *model = state->availableModel();
    auto *resetClock = new QElapsedTimer;
    auto *frameClock = new QElapsedTimer;
    auto *pending = new bool(false);
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, model, [resetClock] { resetClock->start(); });
    QObject::connect(model, &QAbstractItemModel::modelReset, model, [=] {
        std::fprintf(stderr, "rebuild rows=%d reset_us=%lld\n", model->rowCount(),
                     static_cast<long long>(resetClock->nsecsElapsed() / 1000));
        *pending = true;
    });
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [=] {
        if (*pending)
            frameClock->start();
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        if (!*pending || !frameClock->isValid())
            return;
        *pending = false;
        std::fprintf(stderr, "frame-after-rebuild us=%lld\n", static_cast<long long>(frameClock->nsecsElapsed() / 1000));
        frameClock->invalidate();
    }, Qt::DirectConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    ShellSetup::beforeApplication();
    QGuiApplication app(argc, argv);
    ShellSetup::configureApplication();

    QQmlApplicationEngine engine;
    ShellSetup::configureEngine(engine);
    Startup startup;
    ShellSetup::loadWhenReady(startup, engine, [&engine] { engine.loadData(pageQml); }, [](QQuickWindow *window) {
        const auto states = window->findChildren<WifiWidgetState *>();
        if (states.isEmpty()) {
            std::fprintf(stderr, "no Wi-Fi page state\n");
            QCoreApplication::exit(1);
            return;
        }
        watchRebuilds(window, states.constFirst());
        installBenchProbe(window);
    });
    startup.run();
    return app.exec();
}
