#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test
# headless. D-Bus tests start their own private bus and simulated services.
# Arguments go to ctest (e.g. -R devices_ to run some tests only).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${ORVEK_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
# Never reach the machine's own session bus from a test.
unset DBUS_SESSION_BUS_ADDRESS
ctest --test-dir "$build" --output-on-failure -j2 --timeout 600 "$@"
