#pragma once

// A fault for the service tests to inject: with ORVEK_HANG_ON_SIGUSR2=1 in
// the environment, SIGUSR2 blocks the GUI thread for good (one log line
// first), as a hung interface would, so that the watchdog's part can be
// checked on the real service. Without the variable nothing is installed and
// SIGUSR2 ends the process as usual.
namespace HangTrigger {

// Call once the QGuiApplication exists.
void installFromEnvironment();

} // namespace HangTrigger
