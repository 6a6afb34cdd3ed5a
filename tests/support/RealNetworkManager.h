#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Test helpers around sim/with-real-networkmanager.sh: drive its daemon and
// set devices up in its namespace through sim/real-nm. Each returns false
// (or nothing) when the tool fails; its error text goes to the test's output.
namespace RealNm {

// Runs sim/real-nm with the arguments; true when it exits with 0. Its
// standard output goes to `output` when given.
bool run(const QStringList &arguments, QString *output = nullptr);

// The daemon ends; returns once its name has left the bus.
bool stopDaemon();
// A fresh daemon on the same bus and namespace, once it has started up.
bool startDaemon();

// A wired uplink with an address and a default route, activated: with the
// connectivity check off, the daemon reports global connectivity.
bool addUplink();

// An 802.1X (EAP-MD5) profile on one end of a veth pair, with an identity and
// a password that only a secret agent can give: activating it makes the
// daemon ask the registered agents.
struct EapScenario
{
    QString device;  // the device's object path
    QString profile; // the saved profile's object path
};
std::optional<EapScenario> addEapProfile();

// ActivateConnection(profile, device, "/"): the active connection's path, or
// empty on failure.
QString activate(const QString &profile, const QString &device);

} // namespace RealNm
