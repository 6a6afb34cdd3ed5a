/*
 * Keeps menu rows and their actions in two lists matched by position, so a tapped row's index
 * picks both the notice and the logind call.
 */
#include "PowerWidgetState.h"

#include "ui/theme/Icons.h"

PowerWidgetState::PowerWidgetState(QObject *parent)
    : QObject(parent),
      m_menu { { Glyph::restart, QStringLiteral("Reboot") }, { Glyph::powerSettings, QStringLiteral("Shutdown") } },
      m_actions { { QStringLiteral("Rebooting in 5 seconds"), Login1Client::Method::Reboot },
                  { QStringLiteral("Shutting down in 5 seconds"), Login1Client::Method::PowerOff } }
{
}

QVariantList PowerWidgetState::menu() const
{
    QVariantList items;
    for (const MenuEntry &entry : m_menu)
        items.append(QVariantMap { { QStringLiteral("icon"), entry.a() }, { QStringLiteral("label"), entry.b() } });
    return items;
}

void PowerWidgetState::select(int index)
{
    // With two actions, -1 or 2 stops here, before at() would be out of range.
    if (index < 0 || index >= m_actions.size())
        return;
    const Action &action = m_actions.at(index);
    Q_EMIT noticeRequested(action.notice);
    // The delay is not passed here, so the notices' "5 seconds" must match callLater's own.
    login1Client().callLater(action.method);
}
