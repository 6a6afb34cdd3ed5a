#!/bin/sh
# Run a command on a private system bus with fresh mocked services.
#   sim/with-services.sh [--no-nm|--hung-nm|--nm=empty] [--no-cm] [--no-logind] [--] command [args...]
# Exits with the command's exit code (125 when the services did not start).
exec /usr/bin/python3 "$(dirname "$0")/services.py" --run "$@"
