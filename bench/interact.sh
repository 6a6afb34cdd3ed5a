#!/bin/sh
# The interaction bench (bench/interact.py): bench/interact.sh [--runs N] [--cg-runs N] [--no-callgrind] [--tour N] [--build DIR] [--out DIR]
exec /usr/bin/python3 "$(dirname "$0")/interact.py" "$@"
