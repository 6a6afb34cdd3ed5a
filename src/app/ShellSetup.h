#pragma once

#include <functional>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;
class Startup;

// The process set-up that the shell, its view tests and its benchmarks share,
// so that each runs its QML exactly as the device does.
namespace ShellSetup {

// Before the QGuiApplication exists: the password sheet's on-screen keyboard
// (unless the environment chose an input method), large glyphs drawn from
// the glyph cache, and the shell's own fontconfig set-up, made current
// before Qt reads a font.
void beforeApplication();

// Once it exists: name, US-English locale, the Basic style, the shell's
// fonts and its dark palette, whatever the platform prefers.
void configureApplication();

// The engine finds the shell's QML modules in the resources.
void configureEngine(QQmlEngine &engine);

// Once `startup` says the shell may show, runs `load` on the engine (from the
// event loop, not inside libnm's callback that reports the client ready),
// then hands the window it made to `shown`; without a window the
// application exits with status 1.
void loadWhenReady(Startup &startup, QQmlApplicationEngine &engine, std::function<void()> load,
                   std::function<void(QQuickWindow *)> shown = {});

} // namespace ShellSetup
