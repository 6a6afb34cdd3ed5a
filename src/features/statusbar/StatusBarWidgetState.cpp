/*
 * Feeds the status bar from two sources: a repeating timer that reads NetworkManager's cached
 * state, and health signals for the watch and the scale. The health handlers store the latest
 * state at once, and a single-shot frame timer later copies it to the shown fields that the
 * colours are read from. Scale signals and Wi-Fi state changes also run the check that may ask for
 * the measuring dialog. The health listeners are attached on construction, while polling waits for
 * start().
 */
#include "StatusBarWidgetState.h"

#include "core/Diagnostics.h"
#include "services/connectivity/BiosensorStatus.h"
#include "services/connectivity/OrvekConnManager.h"
#include "services/connectivity/ScaleStatus.h"
#include "services/networkmanager/NetworkManagerClient.h"

namespace {

// A missing status gives Warning, while a status without a case of its own gives Empty.
StatusState watchStateFor(std::optional<biosensorStatus> status)
{
    if (!status)
        return StatusState::Warning;
    switch (*status) {
    case biosensorStatus::deviceLost: return StatusState::Error;
    case biosensorStatus::connected: return StatusState::Good;
    case biosensorStatus::transmitting: return StatusState::Warning;
    default: return StatusState::Empty;
    }
}

// Every known status except unpaired is Good, transmitting included; for the watch, transmitting
// gives Warning instead.
StatusState scaleStateFor(std::optional<scaleStatus> status)
{
    if (!status)
        return StatusState::Warning;
    return *status == scaleStatus::unpaired ? StatusState::Error : StatusState::Good;
}

} // namespace

StatusBarWidgetState::StatusBarWidgetState(QObject *parent) : QObject(parent)
{
    ComOrvekConnectivityManager &cm = orvekConnManager();
    cm.scaleHealth->listen(this, [this](const ComOrvekConnectivityManagerScaleHealth &signal) {
        onScaleHealth(signal.body());
    });
    // An error event is handled as a signal without a code, so it also ends the transmitting state
    // and a later redraw does not open the dialog.
    cm.scaleHealth->listenErrors(this, [this](const ConnectivitySignalError &) { onScaleHealth(std::nullopt); });
    cm.biosensorHealth->listen(this, [this](const ComOrvekConnectivityManagerBiosensorHealth &signal) {
        onBiosensorHealth(signal.body());
    });
    cm.biosensorHealth->listenErrors(this, [this](const ConnectivitySignalError &) {
        onBiosensorHealth(std::nullopt);
    });
    m_indicatorFrame.setSingleShot(true);
    m_indicatorFrame.setTimerType(Qt::PreciseTimer);
    m_indicatorFrame.setInterval(indicatorFrameMs);
    connect(&m_indicatorFrame, &QTimer::timeout, this, &StatusBarWidgetState::showIndicators);
    m_wifiTimer.setInterval(wifiPollMs);
    connect(&m_wifiTimer, &QTimer::timeout, this, &StatusBarWidgetState::updateWifiStatus);
}

QColor StatusBarWidgetState::statusColor(StatusState state)
{
    switch (state) {
    case StatusState::Good: return QColor(0x33C600);
    case StatusState::Warning: return QColor(0xF5B100);
    case StatusState::Error: return QColor(0xE40000);
    case StatusState::Empty: return QColor(0x474747);
    }
    return QColor(0x474747);
}

void StatusBarWidgetState::start()
{
    if (m_wifiTimer.isActive())
        return;
    // The timer first fires after a full interval, so without this call the bar would keep its
    // initial indicator for two seconds.
    updateWifiStatus();
    m_wifiTimer.start();
}

void StatusBarWidgetState::updateWifiStatus()
{
    // Until NetworkManager's owner has answered, libnm's cache may still hold
    // the state of the one before it: unknown until then.
    const NetworkManagerClient &nm = nmClient();
    // 0 has no case in networkManagerStateFromNm() and so becomes unknown.
    const NetworkManagerState state = networkManagerStateFromNm(nm.isAnswering() ? nm.globalState() : 0);
    if (state == m_lastWifiState)
        return;
    diagnostic(QStringLiteral("########### new state: ") + networkManagerStateName(state));
    m_lastWifiState = state;
    m_wifiIndicator = wifiIndicatorFor(state);
    // Follows the state, not the look: going from unknown to connecting emits although both have
    // the same indicator.
    Q_EMIT wifiChanged();
    // Redrawing the bar redraws the scale indicator with its latest value.
    drawScaleIndicator();
}

void StatusBarWidgetState::onScaleHealth(std::optional<quint32> code)
{
    const std::optional<scaleStatus> status = code ? scaleStatusFromCode(*code) : std::nullopt;
    // An empty optional compares unequal to any value, so a missing status clears the flag.
    m_scaleTransmitting = status == scaleStatus::transmitting;
    m_scaleState = scaleStateFor(status);
    scheduleIndicatorFrame();
    // The dialog does not wait for the frame: a transmitting status that is replaced within 16 ms
    // still opens it.
    drawScaleIndicator();
}

void StatusBarWidgetState::onBiosensorHealth(std::optional<quint32> code)
{
    m_watchState = watchStateFor(code ? biosensorStatusFromCode(*code) : std::nullopt);
    scheduleIndicatorFrame();
}

void StatusBarWidgetState::scheduleIndicatorFrame()
{
    // A running timer is left alone, since restarting it would push the frame back and a steady
    // stream of signals could hold it off indefinitely.
    if (!m_indicatorFrame.isActive())
        m_indicatorFrame.start();
}

void StatusBarWidgetState::showIndicators()
{
    // Only the state at the end of the frame counts: Good, Error, Good within one frame emits
    // nothing.
    if (m_shownWatchState != m_watchState) {
        m_shownWatchState = m_watchState;
        Q_EMIT watchChanged();
    }
    if (m_shownScaleState != m_scaleState) {
        m_shownScaleState = m_scaleState;
        Q_EMIT scaleChanged();
    }
}

void StatusBarWidgetState::drawScaleIndicator()
{
    if (!m_scaleTransmitting || m_weighDialogOpen)
        return;
    // Set before the signals go out, so a slot that leads back here during the emit finds the
    // dialog open and does not request a second one.
    m_weighDialogOpen = true;
    Q_EMIT weighDialogOpenChanged();
    Q_EMIT measuringDialogRequested();
}

void StatusBarWidgetState::weighDialogClosed()
{
    if (!m_weighDialogOpen)
        return;
    // Closing does not redraw the bar: the next signal or state change may
    // open a new dialog.
    m_weighDialogOpen = false;
    Q_EMIT weighDialogOpenChanged();
}
