#!/bin/sh
# The status bar's idle and flood cost on fresh simulated services; see
# bench/statusbar.py.   bench/statusbar.sh [--quick] [--build DIR]
here=$(dirname "$0")
exec "$here/../sim/with-services.sh" --no-logind -- /usr/bin/python3 "$here/statusbar.py" "$@"
