/*
 * Maps NetworkManager's state number to an enum value, and that value to its log name and to the
 * glyph and state of the Wi-Fi indicator. The indicator comes from one constant table, with the
 * entry of unknown standing in for states that have none.
 */
#include "WifiConnectivityIcon.h"

#include "ui/theme/Icons.h"

NetworkManagerState networkManagerStateFromNm(quint32 nmState)
{
    // Only exact values match, without rounding to a range: 55 gives unknown, not connectedLocal.
    switch (nmState) {
    case 10: return NetworkManagerState::asleep;
    case 20: return NetworkManagerState::disconnected;
    case 30: return NetworkManagerState::disconnecting;
    case 40: return NetworkManagerState::connecting;
    case 50: return NetworkManagerState::connectedLocal;
    case 60: return NetworkManagerState::connectedSite;
    case 70: return NetworkManagerState::connectedGlobal;
    default: return NetworkManagerState::unknown;
    }
}

QString networkManagerStateName(NetworkManagerState state)
{
    switch (state) {
    case NetworkManagerState::unknown: return QStringLiteral("unknown");
    case NetworkManagerState::asleep: return QStringLiteral("asleep");
    case NetworkManagerState::disconnected: return QStringLiteral("disconnected");
    case NetworkManagerState::disconnecting: return QStringLiteral("disconnecting");
    case NetworkManagerState::connecting: return QStringLiteral("connecting");
    case NetworkManagerState::connectedLocal: return QStringLiteral("connectedLocal");
    case NetworkManagerState::connectedSite: return QStringLiteral("connectedSite");
    case NetworkManagerState::connectedGlobal: return QStringLiteral("connectedGlobal");
    }
    return QStringLiteral("unknown");
}

const QHash<NetworkManagerState, WifiIndicator> &wifiConnectivityIcon()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QHash<NetworkManagerState, WifiIndicator> table {
        { NetworkManagerState::connectedGlobal, { Glyph::wifi, StatusState::Good } },
        { NetworkManagerState::asleep, { Glyph::wifiNoInternet, StatusState::Warning } },
        { NetworkManagerState::connectedLocal, { Glyph::wifiNoInternet, StatusState::Warning } },
        { NetworkManagerState::connectedSite, { Glyph::wifiNoInternet, StatusState::Warning } },
        { NetworkManagerState::unknown, { Glyph::wifi, StatusState::Error } },
        { NetworkManagerState::disconnected, { Glyph::wifi, StatusState::Empty } },
    };
    return table;
}

WifiIndicator wifiIndicatorFor(NetworkManagerState state)
{
    const auto &table = wifiConnectivityIcon();
    // For connecting, the lookup misses and yields unknown's Wi-Fi glyph with Error. The entry of
    // unknown must stay in the table, or the fallback would be a default WifiIndicator with an
    // empty icon.
    return table.value(state, table.value(NetworkManagerState::unknown));
}
