/*
 * Builds the settings menu and drives a frame that shows either that menu or one page. The
 * constructor fills the menu, and componentComplete() copies the page and heading set from QML
 * into what is displayed. select() and back() leave this object's state alone: they go through the
 * shared WidgetNavigator, and the switcher registered there puts the new page on show.
 */
#include "SettingsWidgetState.h"

#include "services/connectivity/DeviceType.h"
#include "ui/navigation/WidgetNavigator.h"
#include "ui/theme/Icons.h"

namespace {
// The pages the hub opens. Each opening creates the page afresh.
SettingsPageRef framed(const QString &heading, const QString &module, const QString &page,
                       const QVariantMap &properties = {})
{
    return { heading, WidgetNavigator::typeUrl(module, page), properties };
}
} // namespace

SettingsWidgetState::SettingsWidgetState(QObject *parent) : QObject(parent)
{
    const QString settingsHeading = QStringLiteral("Settings");
    // Biosensor and Scale open the same page; only the deviceType property tells them apart.
    const QString devicesModule = QStringLiteral("Orvek.Settings.Devices");
    const QString devicesPage = QStringLiteral("DevicesWidget");
    // The pairing page takes its DeviceType as a number.
    const auto device = [](DeviceType type) { return QVariantMap { { QStringLiteral("deviceType"), int(type) } }; };
    m_settingsMenu = {
        { { Glyph::watch, QStringLiteral("Biosensor") },
          framed(QStringLiteral("Biosensor"), devicesModule, devicesPage, device(DeviceType::Biosensor)) },
        { { Glyph::scale, QStringLiteral("Scale") }, framed(QStringLiteral("Scale"), devicesModule, devicesPage, device(DeviceType::Scale)) },
        { { Glyph::wifi, QStringLiteral("Wifi") }, framed(QStringLiteral("Wifi"), QStringLiteral("Orvek.Settings.Wifi"), QStringLiteral("WifiWidget")) },
        { { Glyph::powerSettings, QStringLiteral("Power") }, framed(QStringLiteral("Power"), QStringLiteral("Orvek.Settings.Power"), QStringLiteral("PowerWidget")) },
        { { Glyph::infoOutline, QStringLiteral("About") }, framed(QStringLiteral("About"), QStringLiteral("Orvek.Settings.About"), QStringLiteral("AboutWidget")) },
        // Recognised by being last; its page is a hub frame that is never opened.
        { { Glyph::timer10, QStringLiteral("Activate Protocol") }, SettingsPageRef { settingsHeading, {}, {} } },
    };
}

QVariantList SettingsWidgetState::menu() const
{
    QVariantList items;
    for (const MenuEntry &entry : m_settingsMenu)
        items.append(QVariantMap { { QStringLiteral("icon"), entry.a().a() }, { QStringLiteral("label"), entry.a().b() } });
    return items;
}

void SettingsWidgetState::componentComplete()
{
    // A page that QML sets to null counts as no page, just like a property that was never set.
    const bool showLabel = m_page.isValid() && !m_page.isNull();
    const bool newHeading = m_heading != m_headingParameter;
    const bool newLabel = m_showSettingsLabel != showLabel;
    // Both members are written before either signal goes out, so a handler that reads the other
    // property already sees its new value.
    m_heading = m_headingParameter;
    m_showSettingsLabel = showLabel;
    if (newHeading)
        Q_EMIT displayedHeadingChanged();
    if (newLabel)
        Q_EMIT showSettingsLabelChanged();
}

void SettingsWidgetState::select(int index)
{
    if (index < 0 || index >= m_settingsMenu.size())
        return;
    // With six entries, index 5 raises the signal and 0 to 4 push a page. An entry appended after
    // it would take over this branch, and index 5 would then push a page with an empty source.
    if (index == m_settingsMenu.size() - 1) {
        WidgetNavigator::instance().signalStartTest()->raise();
        return;
    }
    WidgetNavigator::instance().pushRoute(m_settingsMenu.at(index).b().toVariant());
}

// On the hub itself this does nothing, since there the label flag is false.
void SettingsWidgetState::back()
{
    // The hub is the switcher's page "none".
    if (m_showSettingsLabel)
        WidgetNavigator::instance().pushRoute(QVariant());
}
