#include "Startup.h"

#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "services/networkmanager/NetworkManagerClient.h"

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
    // Creating the preferences store takes the program name it files under
    // from the running executable, which a package upgrade may later replace;
    // it finds the file when it is first read.
    PreferencesStore::instance();

    NetworkManagerClient &nm = nmClient();
    if (nm.isReady()) {
        finish();
        return;
    }
    connect(&nm, &NetworkManagerClient::ready, this, [this] {
        // The shell went on without the client; from now on it has one.
        if (m_done)
            diagnostic(QStringLiteral("NetworkManager client connected late, %1 ms after start-up.")
                           .arg(m_started.elapsed()));
        finish();
    });
    connect(&nm, &NetworkManagerClient::failed, this, [this](const QString &message) {
        diagnostic(QStringLiteral("NetworkManager client failed: ") + message);
        finish();
    });
    m_started.start();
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
