#pragma once

#include "core/Pair.h"
#include "core/StatusRows.h"
#include "WifiConnectFlow.h"
#include "WifiNetworkListModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class NetworkManagerClient;

// State of the Wi-Fi page. Everything comes afresh from NetworkManager's
// cache in libnm each time the page opens; nothing is kept between visits.
//
// The page is rebuilt in steps: each step applies its changes, draws the
// available list, and only then signals the properties that changed, so the
// view never sees half of a step. The saved list is the exception that
// waits: a change while the available list is selected shows at the next
// rebuild.
//
// Connection attempts and the passphrases they need are WifiConnectFlow's;
// the page starts them from a tap and shows their sheets and outcome.
class WifiWidgetState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(int selectedList READ selectedList WRITE setSelectedList NOTIFY selectedListChanged)
    Q_PROPERTY(WifiNetworkListModel *available READ availableModel CONSTANT)
    Q_PROPERTY(bool hasAvailable READ hasAvailable NOTIFY hasAvailableChanged)
    Q_PROPERTY(QStringList savedNetworks READ shownSavedNetworks NOTIFY shownSavedNetworksChanged)
    Q_PROPERTY(QStringList savedNetworkTitles READ savedNetworkTitles NOTIFY shownSavedNetworksChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(bool forgetting READ forgetting NOTIFY forgettingChanged)
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY disconnectingChanged)
    Q_PROPERTY(bool disconnectEnabled READ disconnectEnabled NOTIFY disconnectEnabledChanged)
    Q_PROPERTY(QVariant pairedNetwork READ pairedNetworkForView NOTIFY pairedNetworkChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString wifiGlyph MEMBER wifiGlyph CONSTANT)
    Q_PROPERTY(QString signalGlyph MEMBER signalGlyph CONSTANT)
    Q_PROPERTY(QString lockGlyph MEMBER lockGlyph CONSTANT)
    Q_PROPERTY(QString binGlyph MEMBER binGlyph CONSTANT)
public:
    enum View { Unavailable, Lists, Paired };
    Q_ENUM(View)

    using AvailableRow = WifiNetworkListModel::Row;                // label, (strength, secured)
    using DetailRow = StatusListRow;                               // label, (icon, value)
    using PairedNetwork = Pair<QString, QList<DetailRow>>;         // SSID, detail rows

    static constexpr int watcherMs = 100;
    static constexpr int refresherMs = 1500;
    static constexpr int messageMs = 4000;
    // NMDeviceState and NMActiveConnectionState values the page tests.
    static constexpr quint32 deviceNeedAuth = 60;
    static constexpr quint32 deviceActivated = 100;
    static constexpr quint32 connectionActivated = 2;
    // Pairwise, group and key-management bits of WpaFlags / RsnFlags.
    static constexpr quint32 securityFlagsMask = 0x1FFF;

    static const QString wifiGlyph;
    static const QString signalGlyph;
    static const QString lockGlyph; // full-strength Wi-Fi with a padlock: a secured row
    static const QString binGlyph;
    static const QString shieldGlyph;
    static const QString noShieldGlyph;
    static const QString globeGlyph;
    static const QString noAddressText;

    explicit WifiWidgetState(QObject *parent = nullptr);

    // QML opens the page when the object is complete; C++ calls open().
    void open();

    // --- the page's fields ---
    const QStringList &savedNetworks() const { return m_savedNetworks; }
    const QList<AvailableRow> &availableNetworks() const { return m_availableNetworks; }
    const QStringList &scannedAccessPoints() const { return m_scannedAccessPoints; }
    const std::optional<QString> &connectingSsid() const { return m_connectingSsid; }
    int selectedList() const { return m_selectedList; }
    bool isDisconnecting() const { return m_isDisconnecting; }
    const std::optional<qint64> &lastScanSeen() const { return m_lastScanSeen; }
    const std::optional<QString> &forgettingSsid() const { return m_forgettingSsid; }
    const QString &wifiDevice() const { return m_wifiDevice; }
    const QString &wirelessDevice() const { return m_wirelessDevice; }
    const QString &pairedConnection() const { return m_pairedConnection; }
    const std::optional<PairedNetwork> &pairedNetwork() const { return m_pairedNetwork; }
    quint32 lastDeviceState() const { return m_lastDeviceState; }
    // SSID to every saved profile that carries it, in NetworkManager's order.
    const QHash<QString, QStringList> &savedConnections() const { return m_savedConnections; }

    // --- what the view binds to ---
    View view() const { return m_view; }
    WifiNetworkListModel *availableModel() { return &m_model; }
    bool hasAvailable() const { return m_model.rowCount() > 0; }
    // The saved list as of the last rebuild.
    QStringList shownSavedNetworks() const { return m_shownSavedNetworks; }
    // The same SSIDs as a view may show them (OutsideText), row by row.
    QStringList savedNetworkTitles() const;
    bool connecting() const { return m_connectingSsid.has_value(); }
    bool forgetting() const { return m_forgettingSsid.has_value(); }
    bool disconnecting() const { return m_isDisconnecting; }
    bool disconnectEnabled() const { return !disconnecting() && !forgetting() && !connecting(); }
    // null, or {ssid, shownSsid, rows: [{label, symbol, value}]}.
    QVariant pairedNetworkForView() const;
    // How many rebuild steps the page has taken.
    int rebuildCount() const { return m_rebuildCount; }
    // The transient message at the page's bottom edge; empty when none.
    QString message() const { return m_message; }

    // --- the user's actions ---
    // The selector: 0 "Available", 1 "Saved".
    void setSelectedList(int list);
    // Tap on row `index` of the available list; ignored while connecting,
    // and when `label` is given and the row no longer shows it (a scan
    // changed the row under the finger).
    Q_INVOKABLE void tapAvailable(int index, const QString &label = QString());
    // The answer to passwordRequested(): Connect with `text`, or closed.
    // A passphrase NetworkManager would refuse is ignored.
    Q_INVOKABLE void submitPassword(int request, const QString &text) { m_flow.submitPassword(request, text); }
    Q_INVOKABLE void passwordSheetClosed(int request) { m_flow.passwordSheetClosed(request); }
    // The answer to hiddenNetworkRequested(): the network's name and, for a
    // secured one, its passphrase (empty for an open one).
    Q_INVOKABLE void submitHiddenNetwork(int request, const QString &name, const QString &passphrase)
    {
        m_flow.submitHiddenNetwork(request, name, passphrase);
    }
    // Opens the forget confirmation (forgetConfirmationRequested()).
    Q_INVOKABLE void forgetNetwork(const QString &ssid);
    // "Forget" in the confirmation; the view closes the dialog afterwards.
    Q_INVOKABLE void confirmForget(const QString &ssid);
    // The confirmation closed, in any way.
    Q_INVOKABLE void forgetDialogClosed();
    Q_INVOKABLE void disconnect();

    // --- the page's operations ---
    void connect(const QString &ssid, const QString &accessPoint, bool exists = false,
                 const std::optional<QString> &password = std::nullopt);
    void loadSavedNetworks();
    void setPairedNetwork(const QString &activeConnection);

    void classBegin() override { }
    void componentComplete() override { open(); }

Q_SIGNALS:
    void viewChanged();
    void selectedListChanged();
    void hasAvailableChanged();
    void shownSavedNetworksChanged();
    void connectingChanged();
    void forgettingChanged();
    void disconnectingChanged();
    void disconnectEnabledChanged();
    void pairedNetworkChanged();
    void messageChanged();
    // A rebuild step ended, after the signals of the properties it changed.
    void rebuilt();
    // The view opens the password sheet for `ssid`, with the passphrase rule
    // of `keyManagement` ("wpa-psk", "sae"), and answers with
    // submitPassword(request, text) or passwordSheetClosed(request).
    void passwordRequested(int request, const QString &ssid, bool reEnter, const QString &keyManagement);
    // Request `request` is over (NetworkManager stopped asking): the view
    // closes its sheet and does not answer it.
    void passwordRequestWithdrawn(int request);
    // A row without a name: the view asks for the network's name (and its
    // passphrase when `secured`) and answers with submitHiddenNetwork() or
    // passwordSheetClosed().
    void hiddenNetworkRequested(int request, bool secured, const QString &keyManagement);
    // The view opens the forget confirmation for `ssid`, naming it as
    // `shownSsid`.
    void forgetConfirmationRequested(const QString &ssid, const QString &shownSsid);

private:
    void lookAtDevices();
    void watchDeviceState();
    void refresh();
    void scan();
    // The flow's attempt ended without a connection: the list is usable again.
    void attemptEnded();
    void logOnce(const QString &path, const QString &what);
    void showMessage(const QString &text);
    // One rebuild step: `changes` applied, the view and the available list
    // drawn from the fields, then the signals of what changed.
    void rebuild(const std::function<void()> &changes = {});

    NetworkManagerClient &m_nm;
    bool m_opened = false;

    QStringList m_savedNetworks;
    QList<AvailableRow> m_availableNetworks;
    QStringList m_scannedAccessPoints;
    std::optional<QString> m_connectingSsid;
    int m_selectedList = 0;
    bool m_isDisconnecting = false;
    std::optional<qint64> m_lastScanSeen;
    std::optional<QString> m_forgettingSsid;
    QString m_wifiDevice;
    QString m_wirelessDevice; // empty: none
    QString m_pairedConnection; // empty: none
    std::optional<PairedNetwork> m_pairedNetwork;
    quint32 m_lastDeviceState = 0; // unknown
    QHash<QString, QStringList> m_savedConnections;
    // Profiles deleted by Forget, left out of the saved list until libnm's
    // cache no longer holds them, so a refresh in between cannot bring one back.
    QSet<QString> m_deletedProfiles;

    QTimer m_watcher;
    QTimer m_refresher;
    QTimer m_messageTimer;
    QSet<QString> m_pairingInFlight;
    WifiConnectFlow m_flow;
    QSet<QString> m_hiddenAccessPoints;
    // Objects already reported as unreadable: one log line each per page.
    QSet<QString> m_reported;
    QString m_message;

    WifiNetworkListModel m_model;
    View m_view = Unavailable;
    QStringList m_shownSavedNetworks;
    int m_rebuildCount = 0;
};
