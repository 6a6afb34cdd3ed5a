#!/bin/sh
# Run a command beside Debian's NetworkManager, isolated in a network and
# mount namespace of its own, on a private system bus.
#   sim/with-real-networkmanager.sh [--log-dir DIR] [--log-level LEVEL] [--] command [args...]
# Exits with the command's exit code (125 when the fixture did not start).
exec /usr/bin/python3 "$(dirname "$0")/real_networkmanager.py" "$@"
