#!/bin/sh
# The shell's resident memory over 10 idle minutes with a health signal every
# 100 ms, on fresh simulated services; see bench/drift.py.
#   bench/drift.sh [--quick] [--build DIR] [--shell PATH]
here=$(dirname "$0")
exec "$here/../sim/with-services.sh" --no-logind -- /usr/bin/python3 "$here/drift.py" "$@"
