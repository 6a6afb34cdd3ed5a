#include "OrvekShellState.h"

#include "core/Diagnostics.h"
#include "ui/theme/MyTheme.h"

OrvekShellState::OrvekShellState(QObject *parent)
    : QObject(parent), m_fullScreen(qEnvironmentVariableIntValue("ORVEK_WINDOWED") != 1)
{
    // The root lives as long as the process, so the listener is never removed.
    currentTheme().addListener([this] {
        diagnostic(QStringLiteral("Theme changed."));
        Q_EMIT rebuilt();
    });
}
