#!/usr/bin/env bash
# `cmake --install` into a staging folder, as a device image is built: the
# files and their modes, the unit's ExecStart naming the installed binary,
# `systemd-analyze verify` and the sandbox's exposure, and a second prefix
# giving a unit that names its own binary.
#
#   check-install-tree.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check-install-tree.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A packager's umask must not leak into the tree.
umask 077
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr > "$work/install.log" \
  || { cat "$work/install.log" >&2; exit 1; }

# Every file and empty folder with its mode; nothing else may be installed.
expected="$work/expected"
cat > "$expected" <<'LIST'
755 /etc/orvek-shell/
644 /lib/systemd/system/orvek-shell-fallback.service
644 /lib/systemd/system/orvek-shell.service
755 /usr/bin/orvek-shell
644 /usr/lib/sysusers.d/orvek-shell.conf
644 /usr/share/doc/orvek-shell/README.md
644 /usr/share/doc/orvek-shell/changelog.gz
644 /usr/share/doc/orvek-shell/copyright
644 /usr/share/lintian/overrides/orvek-shell
644 /usr/share/man/man1/orvek-shell.1.gz
644 /usr/share/polkit-1/rules.d/50-orvek-shell.rules
LIST
LC_ALL=C sort -k2 -o "$expected" "$expected"
(cd "$stage" && find . \( -type f -o -type l -o \( -type d -empty \) \) -printf '%y %m /%P\n') \
  | awk '$1 == "d" { print $2, $3 "/"; next } $1 == "l" { print $2, $3, "(symbolic link)"; next } { print $2, $3 }' \
  | LC_ALL=C sort -k2 > "$work/actual"
if ! diff -u "$expected" "$work/actual"; then
  fail "the installed files differ from the list (- expected, + installed)"
fi
# The folders on the way are the usual 0755, whatever the umask.
odd_dirs=$(cd "$stage" && find . -mindepth 1 -type d ! -perm 0755 -printf '/%P %m\n')
[[ -z "$odd_dirs" ]] || fail "folders not 0755: $odd_dirs"

units="$stage/lib/systemd/system"
unit="$units/orvek-shell.service"
fallback="$units/orvek-shell-fallback.service"
binary="$stage/usr/bin/orvek-shell"
[[ -x "$binary" ]] || fail "no executable $binary"
# Qt comes from the system on the device, never from the build tree.
if readelf -d "$binary" | grep -E 'RPATH|RUNPATH'; then
  fail "the installed binary keeps a run path"
fi
for file in "$unit" "$fallback"; do
  name=$(basename "$file")
  exec_start=$(grep '^ExecStart=' "$file" || true)
  [[ "$exec_start" == "ExecStart=/usr/bin/orvek-shell" ]] \
    || fail "$name starts '$exec_start', not the installed /usr/bin/orvek-shell"
  doc=$(sed -n 's|^Documentation=file:||p' "$file")
  [[ -n "$doc" && -f "$stage$doc" ]] || fail "$name's documentation '$doc' is not installed"
  grep -q '^User=orvek-shell$' "$file" || fail "$name does not run as orvek-shell"
  grep -qx 'Type=notify' "$file" || fail "$name is not Type=notify"
  grep -qx 'WatchdogSec=20' "$file" || fail "$name has no 20 s watchdog"
done
grep -q '^u orvek-shell ' "$stage/usr/lib/sysusers.d/orvek-shell.conf" \
  || fail "sysusers.d does not declare the user orvek-shell"

# The failure chain: the shell's unit gives up after its start limit, or at
# once without a GPU path, and hands over to the fallback; only the fallback
# reboots, after its own limit.
grep -qx 'OnFailure=orvek-shell-fallback.service' "$unit" || fail "the unit does not start the fallback on failure"
grep -qx 'StartLimitBurst=5' "$unit" && grep -qx 'StartLimitIntervalSec=120' "$unit" \
  || fail "the unit has no start limit of 5 in 2 minutes"
grep -q '^FailureAction=' "$unit" && fail "the shell's own unit must not reboot"
# Without a usable GPU path the shell exits with 69: no restarts, the
# fallback at once. The fallback never draws through the GPU.
grep -qx 'RestartPreventExitStatus=69' "$unit" || fail "the unit restarts a shell that found no GPU path"
grep -q '^RestartPreventExitStatus=' "$fallback" && fail "the fallback must be restarted whatever its status"
grep -qx 'FailureAction=reboot' "$fallback" || fail "the fallback does not reboot when it fails"
grep -q '^OnFailure=' "$fallback" && fail "the fallback must not chain further"
grep -qx 'Environment=QT_QPA_PLATFORM=linuxfb' "$fallback" && grep -qx 'Environment=QT_QUICK_BACKEND=software' "$fallback" \
  || fail "the fallback is not linuxfb with the software renderer"
grep -q '^\[Install\]' "$fallback" && fail "the fallback must not be enabled on its own"
# A fallback that keeps failing reboots at the earliest after StartLimitBurst
# restarts, RestartSec apart: at least 2.5 minutes.
burst=$(sed -n 's/^StartLimitBurst=//p' "$fallback")
restart_sec=$(sed -n 's/^RestartSec=//p' "$fallback")
interval=$(sed -n 's/^StartLimitIntervalSec=//p' "$fallback")
if ! (( burst > 0 && (burst - 1) * restart_sec >= 150 && interval >= burst * restart_sec )); then
  fail "the fallback could reboot after $(((burst - 1) * restart_sec)) s (burst $burst, RestartSec $restart_sec, interval $interval)"
fi

# systemd-analyze checks the executable on this machine, so it reads copies
# whose ExecStart names the staged binary. It exits 0 on mistakes it only
# warns about: any output is a failure.
mkdir "$work/verify"
for file in "$unit" "$fallback"; do
  name=$(basename "$file")
  sed "s|^ExecStart=/usr/bin/orvek-shell$|ExecStart=$binary|" "$file" > "$work/verify/$name"
done
verify_output=$(systemd-analyze verify --man=no "$work/verify/orvek-shell.service" "$work/verify/orvek-shell-fallback.service" 2>&1) \
  || fail "systemd-analyze verify failed"
if [[ -n "$verify_output" ]]; then
  echo "$verify_output" >&2
  fail "systemd-analyze verify reports problems"
fi
# The sandbox scores 1.0 ("OK"); a looser one must be a decision taken here.
for name in orvek-shell.service orvek-shell-fallback.service; do
  if ! systemd-analyze security --offline=true --threshold=10 --no-pager \
         "$work/verify/$name" > "$work/security.log" 2>&1; then
    cat "$work/security.log" >&2
    fail "$name's exposure rose above 1.0"
  fi
  echo "$name: $(grep 'Overall exposure level' "$work/security.log" || true)"
done

# Another prefix: the unit names the binary installed with it.
alt="$work/alt"
cmake --install "$build" --prefix "$alt" > "$work/install-alt.log" \
  || { cat "$work/install-alt.log" >&2; exit 1; }
alt_exec=$(grep '^ExecStart=' "$alt/lib/systemd/system/orvek-shell.service" || true)
[[ "$alt_exec" == "ExecStart=$alt/bin/orvek-shell" && -x "$alt/bin/orvek-shell" ]] \
  || fail "under --prefix $alt the unit starts '$alt_exec'"
[[ -d "$alt/etc/orvek-shell" ]] || fail "under --prefix $alt no etc/orvek-shell"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "PASS: installation tree"
