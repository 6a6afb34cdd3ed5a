#pragma once

#include <QString>
#include <QStringList>

// Test helpers around the private bus: drive the stand-in with sim/orvek-cm
// and ask the bus about our own connection.
namespace BusProbe {

// Runs sim/orvek-cm with the arguments; true when it exits with 0. Its
// standard output goes to `output` when given. The commands tests send most
// ("reset", "reply", "release" and a plain "emit" of the service's signals)
// go straight to the stand-in's control interface instead, as orvek-cm sends
// them: a python process for each costs seconds on a busy machine.
bool cm(const QStringList &arguments, QString *output = nullptr);
// Number of match rules the bus holds for our connection (-1 on failure).
int matchRules();
// One round trip to the bus, then the events it queued: every signal the
// bus routed to us before it is handled afterwards.
bool roundTrip();

} // namespace BusProbe
