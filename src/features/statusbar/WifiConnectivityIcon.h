#pragma once

#include "services/connectivity/StatusState.h"

#include <QHash>
#include <QString>

// NetworkManager's global state, by the names the shell logs.
enum class NetworkManagerState {
    unknown,
    asleep,
    disconnected,
    disconnecting,
    connecting,
    connectedLocal,
    connectedSite,
    connectedGlobal,
};

// From NetworkManager's NMState number (0, 10, ... 70); anything else is
// unknown.
NetworkManagerState networkManagerStateFromNm(quint32 nmState);
QString networkManagerStateName(NetworkManagerState state);

// What the Wi-Fi indicator shows: a glyph of the icon font and a state.
struct WifiIndicator
{
    QString icon;
    StatusState state = StatusState::Error;

    friend bool operator==(const WifiIndicator &, const WifiIndicator &) = default;
};

// The indicator per NetworkManager state. States in transition
// (connecting, disconnecting) have no entry of their own.
const QHash<NetworkManagerState, WifiIndicator> &wifiConnectivityIcon();
// The table's entry, or the entry of unknown where it has none.
WifiIndicator wifiIndicatorFor(NetworkManagerState state);
