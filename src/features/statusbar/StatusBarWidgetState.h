#pragma once

#include "services/connectivity/StatusState.h"
#include "WifiConnectivityIcon.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

// State of the home screen's status bar: the Wi-Fi indicator polled from
// NetworkManager's cached global state (unknown while NetworkManager's owner
// has not answered), the watch and scale indicators from
// the connectivity manager's health signals, and the measuring dialog that a
// transmitting scale opens (one at a time).
class StatusBarWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString wifiIcon READ wifiIcon NOTIFY wifiChanged)
    Q_PROPERTY(QColor wifiColor READ wifiColor NOTIFY wifiChanged)
    Q_PROPERTY(QColor watchColor READ watchColor NOTIFY watchChanged)
    Q_PROPERTY(QColor scaleColor READ scaleColor NOTIFY scaleChanged)
    Q_PROPERTY(bool weighDialogOpen READ weighDialogOpen NOTIFY weighDialogOpenChanged)
public:
    static constexpr int wifiPollMs = 2000;
    // A burst of health signals repaints the indicators once per frame.
    static constexpr int indicatorFrameMs = 16;

    explicit StatusBarWidgetState(QObject *parent = nullptr);

    static QColor statusColor(StatusState state);

    NetworkManagerState lastWifiState() const { return m_lastWifiState; }
    WifiIndicator wifiIndicator() const { return m_wifiIndicator; }
    StatusState watchState() const { return m_watchState; }
    StatusState scaleState() const { return m_scaleState; }
    QString wifiIcon() const { return m_wifiIndicator.icon; }
    QColor wifiColor() const { return statusColor(m_wifiIndicator.state); }
    // As shown: the latest state as of the last indicator frame.
    QColor watchColor() const { return statusColor(m_shownWatchState); }
    QColor scaleColor() const { return statusColor(m_shownScaleState); }
    bool weighDialogOpen() const { return m_weighDialogOpen; }
    bool isPolling() const { return m_wifiTimer.isActive(); }

    // The bar is on screen: one poll now, then every two seconds.
    Q_INVOKABLE void start();
    // The poll step: reads the cached state and redraws only on a change.
    Q_INVOKABLE void updateWifiStatus();
    // The measuring dialog this bar opened has closed.
    Q_INVOKABLE void weighDialogClosed();

Q_SIGNALS:
    void wifiChanged();
    void watchChanged();
    void scaleChanged();
    void weighDialogOpenChanged();
    // Open the measuring dialog now (the bar has marked it open).
    void measuringDialogRequested();

private:
    void onScaleHealth(std::optional<quint32> code);
    void onBiosensorHealth(std::optional<quint32> code);
    // Drawing the scale indicator: a transmitting scale opens the dialog.
    void drawScaleIndicator();
    void scheduleIndicatorFrame();
    void showIndicators();

    NetworkManagerState m_lastWifiState = NetworkManagerState::unknown;
    WifiIndicator m_wifiIndicator = wifiIndicatorFor(NetworkManagerState::unknown);
    QTimer m_wifiTimer;
    bool m_weighDialogOpen = false;
    // Latest scale status; none before the first signal, after an error
    // event or for a code the service does not define.
    bool m_scaleTransmitting = false;
    StatusState m_watchState = StatusState::Warning;
    StatusState m_scaleState = StatusState::Warning;
    StatusState m_shownWatchState = StatusState::Warning;
    StatusState m_shownScaleState = StatusState::Warning;
    QTimer m_indicatorFrame;
};
