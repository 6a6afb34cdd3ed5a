#!/bin/bash
# Runs a command and fails when anything it prints (standard output and
# error) holds one of the secrets; passes the command's own failure on.
#   no-secret-in-output.sh SECRET... -- COMMAND [ARGS...]
secrets=()
while [[ $# -gt 0 && $1 != "--" ]]; do secrets+=("$1"); shift; done
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" > "$out" 2>&1
rc=$?
cat "$out"
for secret in "${secrets[@]}"; do
    if grep -qF -- "$secret" "$out"; then
        echo "A passphrase appeared in the output."
        exit 1
    fi
done
exit $rc
