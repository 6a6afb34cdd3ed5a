#include "OrvekConnManager.h"
#include "services/dbus/DBusClient.h"

ComOrvekConnectivityManager &orvekConnManager()
{
    // Deliberately leaked: it must outlive every screen, and QtDBus may
    // already be gone when static destructors run.
    static auto *manager =
        new ComOrvekConnectivityManager(dbusClient(), ComOrvekConnectivityManager::defaultPath);
    return *manager;
}
