#!/usr/bin/env bash
# Boots Debian with systemd as PID 1 in a container (systemd-nspawn), installs
# the shell's package in it and checks the service as a device runs it:
#
#   1. it reaches "running" as its own user, ready once its first frame is
#      drawn;
#   2. a shell whose GUI thread hangs is killed by the watchdog and restarted;
#   3. polkit grants the shell's process reboot, power-off and the Wi-Fi
#      actions, and nothing else;
#   4. as shipped, on a machine without a DRM device (and without Mesa's DRI
#      drivers), it leaves after its wait for the card with the status its
#      unit does not restart for, and the fallback, which runs in software,
#      shows its first frame within 15 s of the start and stays;
#   5. the same when eglfs cannot start on the card it finds;
#   6. a shell that aborts for another reason is restarted until its start
#      limit and then hands over to the fallback too.
#
# The container has no /dev/tty1, no DRM card, no framebuffer and no udev. A
# drop-in gives the shell no standard input (no tty1) and, where it must
# draw, Qt's offscreen platform with the software renderer.
#
# The root file system (mmdebstrap, minbase) is cached as a tarball in
# ~/.cache/orvek-shell/ (ORVEK_BOOT_CACHE), and so are the packages it
# downloads. The container runs in a cgroup of its own, is stopped by its PID
# and everything is removed afterwards. Needs root.
#
# With --arch for another architecture than the build machine's (arm64 for
# scripts/test-arm64.sh), the root is of that architecture and boots under
# user-mode emulation, which binfmt_misc must already serve. There checks 1
# to 3 run; the fallback chain (4 to 6) is the same unit file on every
# architecture, and its time bound is for real hardware. The few settings
# that emulation cannot carry out are turned off by drop-ins named below,
# each with its reason, in the emulated container only.
#
#   check-boot.sh [--arch ARCH] BUILD_DIR [PACKAGE.deb]
#                                   (the package made from BUILD_DIR unless
#                                    one is given)
set -euo pipefail
native_arch=$(dpkg --print-architecture)
arch=$native_arch
if [[ ${1:-} == --arch ]]; then
  arch=${2:?usage: check-boot.sh [--arch ARCH] BUILD_DIR [PACKAGE.deb]}
  shift 2
fi
build=${1:?usage: check-boot.sh [--arch ARCH] BUILD_DIR [PACKAGE.deb]}
given_deb=${2:-}
emulated=0
[[ "$arch" != "$native_arch" ]] && emulated=1
if (($(id -u) != 0)); then
  echo "SKIP: booting a container needs root"
  exit 77
fi
for tool in systemd-nspawn mmdebstrap nsenter cpack; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "[$(date -u +%H:%M:%S)] $*"; }

cache=${ORVEK_BOOT_CACHE:-$HOME/.cache/orvek-shell}
suite=bookworm
include=systemd,systemd-sysv,dbus,polkitd,network-manager
key="minbase $include"
archives="$cache/boot-apt-archives"
if ((emulated)); then
  key+=" $arch"
  archives+="-$arch"
  command -v arch-test > /dev/null || { echo "FAIL: arch-test is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  arch-test "$arch" > /dev/null || { echo "FAIL: $arch programs cannot run here (binfmt_misc)" >&2; exit 1; }
fi
tarball="$cache/boot-rootfs-$suite-$(echo "$key" | sha256sum | cut -c1-12).tar"
# Under emulation everything takes several times longer.
slow=1
((emulated)) && slow=5
mkdir -p "$cache" "$archives/partial"

# The root file system, made once (a few minutes) by whichever test run gets
# the lock first; recommends off, as on a device image.
exec {lock}> "$cache/boot-rootfs.lock"
flock "$lock"
if [[ ! -s "$tarball" ]]; then
  note "making the root file system $tarball"
  rm -f "$tarball.part"
  mmdebstrap --quiet --format=tar --variant=minbase --architectures="$arch" --include="$include" \
    --aptopt='APT::Install-Recommends "false"' \
    "$suite" "$tarball.part" > "$cache/boot-rootfs.log" 2>&1 \
    || { cat "$cache/boot-rootfs.log" >&2; rm -f "$tarball.part"; echo "FAIL: mmdebstrap" >&2; exit 1; }
  mv "$tarball.part" "$tarball"
fi
flock -u "$lock"

work=$(mktemp -d /var/tmp/orvek-boot.XXXXXX)
root="$work/root"
name="orvek-boot-${work##*.}"
cgroup_base=/sys/fs/cgroup/unified
[[ -d "$cgroup_base" && "$(stat -f -c %T "$cgroup_base")" == cgroup2fs ]] || cgroup_base=/sys/fs/cgroup
cgroup="$cgroup_base/$name"
nspawn_pid=

cleanup() {
  local status=$?
  if [[ -n "$nspawn_pid" ]] && kill -0 "$nspawn_pid" 2> /dev/null; then
    # SIGTERM: nspawn shuts the container down; SIGKILL if that hangs.
    kill -TERM "$nspawn_pid" 2> /dev/null || true
    for _ in $(seq 100); do kill -0 "$nspawn_pid" 2> /dev/null || break; sleep 0.2; done
    kill -KILL "$nspawn_pid" 2> /dev/null || true
    wait "$nspawn_pid" 2> /dev/null || true
  fi
  if [[ -d "$cgroup" ]]; then
    # Whatever is left in the container's cgroup, then the cgroups, deepest first.
    [[ -f "$cgroup/cgroup.kill" ]] && echo 1 > "$cgroup/cgroup.kill" 2> /dev/null || true
    for _ in $(seq 50); do
      [[ -z "$(find "$cgroup" -name cgroup.procs -exec cat {} + 2> /dev/null)" ]] && break
      sleep 0.1
    done
    find "$cgroup" -depth -type d -exec rmdir {} + 2> /dev/null || true
    if [[ -d "$cgroup" ]]; then echo "warning: could not remove $cgroup" >&2; fi
  fi
  # Mounts nspawn may have left under the root, then the files.
  { grep -F " $work/" /proc/self/mounts || true; } | awk '{ print $2 }' | sort -r | while read -r mount; do
    umount -l "$mount" 2> /dev/null || true
  done
  rm -rf "$work" "/run/systemd/nspawn/propagate/$name" "/run/systemd/nspawn/unix-export/$name"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The package, as scripts/package.sh makes it.
if [[ -n "$given_deb" ]]; then
  deb=$given_deb
else
  note "building the package"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
  deb=$(ls "$work"/out/orvek-shell_*.deb)
fi

note "unpacking the root file system"
mkdir "$root"
tar -C "$root" -xf "$tarball"
cp "$deb" "$root/root/orvek-shell.deb"

# The package's dependencies into the root's apt cache (kept between runs),
# while the root still has the network.
nspawn_run() {
  systemd-nspawn -D "$root" --register=no --keep-unit --quiet --pipe \
    --bind="$archives:/var/cache/apt/archives" "$@"
}
note "downloading the package's dependencies"
nspawn_run sh -c 'apt-get update -qq && apt-get install -y -qq --download-only /root/orvek-shell.deb' \
  > "$work/download.log" 2>&1 || { cat "$work/download.log" >&2; echo "FAIL: apt-get download" >&2; exit 1; }
# The container installs from a copy: its apt removes what it installed.
mkdir -p "$root/var/cache/apt/archives/partial"
cp "$archives"/*.deb "$root/var/cache/apt/archives/" 2> /dev/null || true

# What only emulation needs. systemd gives a unit its credentials in a file
# system of their own, which it mounts with calls qemu-user does not carry
# out: the units that ask for credentials fail to start unless the request
# is emptied, and none of these four has credentials to load here.
# And the shell's own unit: systemd's set-up of its private IPC namespace
# fails under qemu-user ("Failed to set up IPC namespacing: Input/output
# error", 226/NAMESPACE). Every other setting of its sandbox applies.
# (NetworkManager aborts under qemu-user in its netlink code; the shell goes
# on without it, as it does on a device where it is absent.)
emulation_dropin() { # unit, reason, then the drop-in's lines
  local unit=$1 reason=$2
  shift 2
  mkdir -p "$root/etc/systemd/system/$unit.d"
  printf '%s\n' "# Under emulation only: $reason." '[Service]' "$@" > "$root/etc/systemd/system/$unit.d/emulation.conf"
}
if ((emulated)); then
  for unit in systemd-sysusers systemd-tmpfiles-setup systemd-tmpfiles-setup-dev systemd-sysctl; do
    emulation_dropin "$unit.service" "no credentials file system" 'LoadCredential='
  done
  emulation_dropin orvek-shell.service "no private IPC namespace" 'PrivateIPC=no'
fi

# Boot, in a cgroup of our own, without network.
note "booting $name"
mkdir "$cgroup"
(
  echo "$BASHPID" > "$cgroup/cgroup.procs"
  exec env SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1 systemd-nspawn -D "$root" -b -M "$name" --private-network \
    --register=no --keep-unit --system-call-filter=bpf --console=read-only
) > "$work/console.log" 2>&1 &
nspawn_pid=$!

init_pid=
for _ in $(seq $((300 * slow))); do
  kill -0 "$nspawn_pid" 2> /dev/null || break
  init_pid=$(head -n 1 "$cgroup/payload/init.scope/cgroup.procs" 2> /dev/null || true)
  [[ -n "$init_pid" ]] && break
  sleep 0.2
done
[[ -n "$init_pid" ]] || { cat "$work/console.log" >&2; echo "FAIL: the container did not boot" >&2; exit 1; }
inside() { nsenter -t "$init_pid" -a "$@"; }
state=
for _ in $(seq $((300 * slow))); do
  state=$(inside systemctl is-system-running 2> /dev/null || true)
  [[ "$state" == running || "$state" == degraded ]] && break
  sleep 0.2
done
[[ "$state" == running || "$state" == degraded ]] \
  || { cat "$work/console.log" >&2; echo "FAIL: the system is '$state'" >&2; exit 1; }

note "installing the package"
inside apt-get install -y -qq /root/orvek-shell.deb > "$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; echo "FAIL: apt-get install in the container" >&2; exit 1; }

show() { inside systemctl show -P "$2" "$1"; }
# Waits up to $1 seconds until the command succeeds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.5
  done
}
# A unit's journal: its messages only (-o cat), or with systemd's about it.
# Read whole before grep: grep -q would cut journalctl off, a failure under
# pipefail.
journal() { inside journalctl --no-pager -q -o cat -u "$1" > "$work/journal.txt"; cat "$work/journal.txt"; }
logged() { # unit, grep pattern
  inside journalctl --no-pager -q -o cat -u "$1" > "$work/journal.txt"
  grep -q -- "$2" "$work/journal.txt"
}
dropin() { # unit, then the drop-in's lines
  local unit=$1
  shift
  mkdir -p "$root/etc/systemd/system/$unit.d"
  printf '%s\n' "$@" > "$root/etc/systemd/system/$unit.d/container.conf"
}

# 1. Running as its own user, ready after its first frame.
dropin orvek-shell.service '[Service]' 'StandardInput=null' 'Environment=QT_QPA_PLATFORM=offscreen' \
  'Environment=QT_QUICK_BACKEND=software' 'Environment=ORVEK_HANG_ON_SIGUSR2=1'
inside systemctl daemon-reload
note "starting the shell"
# Type=notify: start returns once the shell has sent READY=1.
if inside timeout $((120 * slow)) systemctl start orvek-shell.service; then
  pid=$(show orvek-shell.service MainPID)
  [[ "$(show orvek-shell.service ActiveState)/$(show orvek-shell.service SubState)" == active/running ]] \
    || fail "the shell is not active (running)"
  user=$(inside stat -c %U "/proc/$pid")
  [[ "$user" == orvek-shell ]] || fail "the shell runs as '$user'"
  logged orvek-shell.service '^first frame shown; told systemd the shell is ready$' \
    || fail "no readiness after the first frame in the journal"
  [[ "$(show orvek-shell.service StatusText)" == "Showing the shell" ]] || fail "no status text from the shell"
  [[ "$(show orvek-shell.service WatchdogUSec)" == 20s ]] || fail "the watchdog is not 20 s"
else
  journal orvek-shell.service | tail -n 30 >&2
  fail "the shell did not become ready"
  pid=
fi

# 2. A hung GUI thread: the watchdog kills it (SIGABRT) within 20 s and the
# shell comes back.
if [[ -n "$pid" ]]; then
  note "hanging the shell's GUI thread"
  inside systemctl kill --kill-whom=main --signal=SIGUSR2 orvek-shell.service
  restarted() {
    local now
    now=$(show orvek-shell.service MainPID)
    [[ "$now" != 0 && "$now" != "$pid" && "$(show orvek-shell.service ActiveState)" == active ]]
  }
  if wait_for $((120 * slow)) restarted; then
    logged orvek-shell.service 'SIGUSR2: blocking the GUI thread' || fail "the shell did not hang as asked"
    logged orvek-shell.service 'Watchdog timeout' \
      || fail "systemd did not report the watchdog's timeout"
    [[ "$(show orvek-shell.service NRestarts)" == 1 ]] || fail "restarts: $(show orvek-shell.service NRestarts)"
    pid=$(show orvek-shell.service MainPID)
  else
    inside journalctl --no-pager -q -u orvek-shell.service | tail -n 20 >&2
    fail "the hung shell was not killed and restarted within $((120 * slow)) s"
  fi
fi

# 3. polkit, asked about the shell's own process and, for comparison, about
# a process of another system user started the same way: the shell gets its
# seven actions (and set-wall-message, which logind's policy implies with
# reboot and power-off), the other process none of them, and for every other
# action the two get the same answer.
if [[ -n "$pid" ]]; then
  note "asking polkit"
  inside systemd-run --quiet --unit=orvek-boot-other --property=User=nobody /bin/sleep 600
  other=$(show orvek-boot-other.service MainPID)
  allowed() { inside pkcheck --action-id "$1" --process "$2" > /dev/null 2>&1; }
  for action in org.freedesktop.login1.reboot org.freedesktop.login1.reboot-multiple-sessions \
                org.freedesktop.login1.power-off org.freedesktop.login1.power-off-multiple-sessions \
                org.freedesktop.NetworkManager.network-control \
                org.freedesktop.NetworkManager.settings.modify.system \
                org.freedesktop.NetworkManager.wifi.scan \
                org.freedesktop.login1.set-wall-message; do
    allowed "$action" "$pid" || fail "polkit refuses the shell $action"
    allowed "$action" "$other" && fail "polkit grants another user $action"
  done
  for action in org.freedesktop.login1.halt org.freedesktop.login1.suspend org.freedesktop.login1.hibernate \
                org.freedesktop.login1.reboot-ignore-inhibit org.freedesktop.login1.power-off-ignore-inhibit \
                org.freedesktop.login1.set-reboot-parameter org.freedesktop.login1.set-reboot-to-firmware-setup \
                org.freedesktop.login1.inhibit-block-shutdown org.freedesktop.login1.manage \
                org.freedesktop.login1.chvt org.freedesktop.systemd1.manage-units \
                org.freedesktop.systemd1.manage-unit-files org.freedesktop.systemd1.reload-daemon \
                org.freedesktop.NetworkManager.enable-disable-network \
                org.freedesktop.NetworkManager.enable-disable-wifi \
                org.freedesktop.NetworkManager.settings.modify.own \
                org.freedesktop.NetworkManager.settings.modify.hostname \
                org.freedesktop.NetworkManager.settings.modify.global-dns \
                org.freedesktop.NetworkManager.reload org.freedesktop.NetworkManager.sleep-wake; do
    shell_answer=$(allowed "$action" "$pid" && echo granted || echo refused)
    other_answer=$(allowed "$action" "$other" && echo granted || echo refused)
    [[ "$shell_answer" == "$other_answer" ]] \
      || fail "polkit's answer on $action: $shell_answer for the shell, $other_answer for another user"
  done
  inside systemctl stop orvek-boot-other.service
fi

# 4 to 6: the fallback chain, on the build machine's architecture.
if ((emulated)); then
  note "the fallback chain (checks 4 to 6) is checked on $native_arch only"
else
  # 4. As shipped (but for the missing tty1): eglfs without a DRM card. The
  # shell leaves after its wait for the card with the status its unit does not
  # restart for, and the fallback takes over at once. The fallback draws
  # offscreen here, as the container has no framebuffer, with the software
  # renderer it ships with, and without Mesa's DRI drivers (the package depends
  # on them; they are taken away here to show the fallback does without).
  note "starting the shell as shipped, without a DRM card and without Mesa's drivers"
  inside systemctl stop orvek-shell.service
  inside dpkg --remove --force-depends libgl1-mesa-dri > "$work/remove-dri.log" 2>&1 \
    || { cat "$work/remove-dri.log" >&2; fail "could not remove Mesa's DRI drivers"; }
  if inside sh -c 'ls /usr/lib/*/dri/*_dri.so' > /dev/null 2>&1; then
    fail "Mesa's DRI drivers are still there"
  fi
  dropin orvek-shell.service '[Service]' 'StandardInput=null'
  dropin orvek-shell-fallback.service '[Service]' 'StandardInput=null' 'Environment=QT_QPA_PLATFORM=offscreen'
  inside systemctl daemon-reload

  # The journal from here on only: each check below starts the shell afresh.
  cursor=
  mark_journal() {
    cursor=$(inside journalctl -q -n 1 --show-cursor | sed -n 's/^-- cursor: //p')
  }
  journal_since_mark() { # units
    local units=()
    for unit in "$@"; do units+=(-u "$unit"); done
    inside journalctl --no-pager -q -o cat ${cursor:+--after-cursor="$cursor"} "${units[@]}" > "$work/journal.txt"
  }
  start_shell() {
    inside systemctl reset-failed orvek-shell.service orvek-shell-fallback.service 2> /dev/null || true
    mark_journal
    inside systemctl start --no-block orvek-shell.service
  }
  handed_over() {
    [[ "$(show orvek-shell.service ActiveState)" == failed \
       && "$(show orvek-shell-fallback.service ActiveState)/$(show orvek-shell-fallback.service SubState)" == active/running ]]
  }
  report_units() {
    inside systemctl --no-pager status orvek-shell.service orvek-shell-fallback.service >&2 || true
    inside journalctl --no-pager -q -u orvek-shell.service -u orvek-shell-fallback.service | tail -n 40 >&2
  }
  # The shell found no GPU path: one start, one line saying why, status 69, and
  # the unit failed by that (not by its start limit), so OnFailure= started the
  # fallback.
  left_for_fallback() { # what the line says, grep pattern
    [[ "$(show orvek-shell.service Result)" == exit-code && "$(show orvek-shell.service ExecMainStatus)" == 69 ]] \
      || fail "$1: the shell's unit ended $(show orvek-shell.service Result) with status $(show orvek-shell.service ExecMainStatus), not 69"
    [[ "$(show orvek-shell.service NRestarts)" == 0 ]] \
      || fail "$1: the shell was restarted $(show orvek-shell.service NRestarts) times"
    journal_since_mark orvek-shell.service
    grep -q 'Start request repeated too quickly' "$work/journal.txt" && fail "$1: the unit ran into its start limit"
    lines=$(grep -c -- "$2.*; no usable GPU path, leaving the screen to the fallback$" "$work/journal.txt" || true)
    ((lines == 1)) || fail "$1: $lines log lines saying so, not 1"
  }

  start_shell
  # From the start of the shell's unit to the fallback's readiness, which it
  # reports after its first frame: at most 15 s.
  if wait_for 120 handed_over; then
    left_for_fallback "without a DRM card" '^no DRM card in /dev/dri after 5 s'
    started=$(show orvek-shell.service InactiveExitTimestampMonotonic)
    ready=$(show orvek-shell-fallback.service ActiveEnterTimestampMonotonic)
    took_ms=$(((ready - started) / 1000))
    note "the fallback was ready $took_ms ms after the shell's unit started"
    ((took_ms > 0 && took_ms <= 15000)) \
      || fail "the fallback showed its first frame $took_ms ms after the shell's unit started, not within 15 s"
    fallback_pid=$(show orvek-shell-fallback.service MainPID)
    user=$(inside stat -c %U "/proc/$fallback_pid")
    [[ "$user" == orvek-shell ]] || fail "the fallback runs as '$user'"
    environment=$(inside cat "/proc/$fallback_pid/environ" | tr '\0' '\n')
    grep -qx 'QT_QUICK_BACKEND=software' <<< "$environment" || fail "the fallback does not use the software renderer"
    [[ "$(show orvek-shell-fallback.service MemoryDenyWriteExecute)" == yes ]] \
      || fail "the fallback runs without MemoryDenyWriteExecute"
    journal_since_mark orvek-shell-fallback.service
    grep -q '^first frame shown' "$work/journal.txt" || fail "the fallback did not draw"
    # It stays there: a failed unit is not restarted, and nothing queued would
    # start it.
    [[ -z "$(inside systemctl list-jobs --no-legend orvek-shell.service)" ]] \
      || fail "the shell's unit is queued to start again"
    [[ "$(show orvek-shell-fallback.service FailureAction)" == reboot ]] || fail "the fallback does not reboot on failure"
    [[ "$(show orvek-shell.service FailureAction)" == none ]] || fail "the shell's own unit would reboot"
  else
    report_units
    fail "without a DRM card the shell's unit did not hand over to the fallback within 120 s"
  fi

  # 5. eglfs cannot start: a card node is there, but nothing eglfs can use (the
  # container's /sys knows no DRM device). Qt's fatal error is taken as no GPU
  # path as well. Starting the shell's unit stops the fallback.
  note "starting the shell as shipped with a card eglfs cannot use"
  inside sh -c 'mkdir -p /dev/dri && touch /dev/dri/card0'
  start_shell
  if wait_for 120 handed_over; then
    left_for_fallback "when eglfs cannot start" '^the GPU path cannot start: '
  else
    report_units
    fail "when eglfs cannot start the shell's unit did not hand over to the fallback within 120 s"
  fi
  inside rm -rf /dev/dri

  # 6. Any other failure is restarted as before, until the start limit, and
  # then hands over to the fallback too: here a platform plugin that does not
  # exist, which Qt answers with an abort.
  note "starting a shell that aborts: restarts, then the start limit"
  dropin orvek-shell.service '[Service]' 'StandardInput=null' 'Environment=QT_QPA_PLATFORM=no-such-platform'
  inside systemctl daemon-reload
  start_shell
  # Five starts, 3 s apart.
  if wait_for 120 handed_over; then
    journal_since_mark orvek-shell.service
    grep -q 'Start request repeated too quickly' "$work/journal.txt" \
      || fail "the aborting shell's unit did not fail by its start limit"
    # Five starts: four restarts ran, and NRestarts also counts the fifth,
    # which the limit then refused.
    [[ "$(show orvek-shell.service NRestarts)" == 5 ]] \
      || fail "the aborting shell's unit counts $(show orvek-shell.service NRestarts) restarts, not 5"
    [[ "$(show orvek-shell.service Result)" != exit-code ]] \
      || fail "the aborting shell's unit ended with status $(show orvek-shell.service ExecMainStatus)"
    grep -q 'no usable GPU path' "$work/journal.txt" && fail "the aborting shell claimed to have no GPU path"
    [[ -z "$(inside systemctl list-jobs --no-legend orvek-shell.service)" ]] \
      || fail "the shell's unit is queued to start again after its start limit"
  else
    report_units
    fail "the aborting shell's unit did not hand over to the fallback within 120 s"
  fi

fi

if ((failures)); then
  {
    echo "--- the units' journal"
    inside journalctl --no-pager -q -o short-monotonic -u orvek-shell.service -u orvek-shell-fallback.service | tail -n 80
    inside systemctl --no-pager status orvek-shell.service orvek-shell-fallback.service
  } >&2 || true
  echo "$failures check(s) failed" >&2
  exit 1
fi
note "PASS: the service in a booted system"
