#!/usr/bin/env bash
# The polkit rule: it parses and runs in duktape, polkitd's JavaScript engine
# (the duk interpreter, Debian duktape), gives the service's user exactly the
# seven actions and nobody else anything, and names only actions that exist.
#
#   check-polkit-rule.sh RULES_FILE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
rules=${1:?usage: check-polkit-rule.sh RULES_FILE}

command -v duk > /dev/null || { echo "duk (Debian duktape) is not installed" >&2; exit 1; }
duk "$here/polkit-engine.js" "$rules" "$here/polkit-rule-cases.js"

# Each granted id must be an action its owner declares: in its installed
# policy file (logind's comes with systemd), or, on a machine without
# NetworkManager, in libnm's list of NetworkManager's actions (the shell
# links libnm).
actions=/usr/share/polkit-1/actions
libnm=$(pkg-config --variable=libdir libnm)/libnm.so.0
libnm_actions=$(strings -n 8 "$libnm" | grep '^org\.freedesktop\.NetworkManager\.' || true)
status=0
for id in $(grep -o '"org\.freedesktop\.[A-Za-z0-9.-]*"' "$rules" | tr -d '"'); do
  if grep -qsF "<action id=\"$id\">" "$actions"/*.policy; then
    echo "declared by a policy: $id"
  elif [[ $id == org.freedesktop.NetworkManager.* && ! -e $actions/org.freedesktop.NetworkManager.policy ]] \
       && grep -qxF "$id" <<< "$libnm_actions"; then
    echo "known to libnm: $id"
  else
    echo "FAIL: no such polkit action: $id" >&2
    status=1
  fi
done
exit $status
