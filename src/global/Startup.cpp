#include "Startup.h"

#include "Diagnostics.h"
#include "NetworkManagerClient.h"
#include "PreferencesStore.h"

Startup::Startup(int networkManagerWaitMs, QObject *parent)
    : QObject(parent), m_waitMs(networkManagerWaitMs)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        diagnostic(QStringLiteral("NetworkManager did not answer within %1 ms; starting without it.").arg(m_waitMs));
        finish();
    });
}

void Startup::run()
{
    // The preferences store resolves its directory from the environment when
    // it first needs the file; creating it here is all it takes to install it.
    PreferencesStore::instance();

    NetworkManagerClient &nm = nmClient();
    if (nm.isReady()) {
        finish();
        return;
    }
    connect(&nm, &NetworkManagerClient::ready, this, &Startup::finish);
    connect(&nm, &NetworkManagerClient::failed, this, [this](const QString &message) {
        diagnostic(QStringLiteral("NetworkManager client failed: ") + message);
        finish();
    });
    m_deadline.start(m_waitMs);
    nm.connectAsync();
}

void Startup::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_deadline.stop();
    Q_EMIT showShell();
}
