#!/usr/bin/env bash
# The shell for the device's processor (arm64), tested on this machine:
#
#   1. built and packaged (scripts/build-arm64.sh), and the package checked
#      as the build machine's is (tests/packaging/check-package.sh);
#   2. its tests run under user-mode emulation (qemu-aarch64), except those
#      labelled child-process: Debian 12's qemu-user (7.2) cannot start a
#      child for a QProcess ("fork failure: Invalid argument"), so tests
#      whose program or wrapper starts processes are left out and counted;
#   3. the arm64 package installed in an arm64 Debian booted under emulation
#      (tests/packaging/check-boot.sh --arch arm64).
#
# The emulation is registered with binfmt_misc for the run only, with the
# qemu-user-static of the build root (nothing is installed on the host for
# it), and removed afterwards. Needs root. Arguments go to ctest.
#
#   scripts/test-arm64.sh [CTEST_ARG...]
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
note() { echo "[$(date -u +%H:%M:%S)] $*"; }
started=$SECONDS

note "building for arm64"
"$repo/scripts/build-arm64.sh"
deb=$(ls "$repo"/build-arm64/packages/orvek-shell_*_arm64.deb)
in_root() { "$repo/scripts/arm64-root.sh" "$@"; }
root=$("$repo/scripts/arm64-root.sh" --path)

# arm64 programs run through the build root's qemu: F opens it now, so that
# it serves in every container and mount namespace. Under qemu's own name,
# where mmdebstrap looks for it, unless the host registered one already.
binfmt=/proc/sys/fs/binfmt_misc
registered=
unregister() { [[ -n "$registered" && -e "$binfmt/$registered" ]] && echo -1 > "$binfmt/$registered" || true; }
trap unregister EXIT
mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt"
if [[ ! -e "$binfmt/qemu-aarch64" ]]; then
  registered=qemu-aarch64
  magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
  mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":$registered:M::$magic:$mask:$root/usr/bin/qemu-aarch64-static:F" > "$binfmt/register"
fi

failures=0
note "checking the package"
in_root tests/packaging/check-package.sh /src/build-arm64 arm64 || failures=$((failures + 1))

note "running the tests under emulation"
build=/src/build-arm64
count() { in_root ctest --test-dir "$build" -N "$@" | sed -n 's/^Total Tests: //p'; }
total=$(count)
left_out=$(count -L child-process)
status=0
in_root env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  ctest --test-dir "$build" -LE child-process --output-on-failure -j2 --timeout 1200 \
  --output-junit "$build/emulated-tests.xml" "$@" || status=$?
ran=$(grep -o 'tests="[0-9]*"' "$repo/build-arm64/emulated-tests.xml" | head -n 1 | tr -dc 0-9)
failed=$(grep -o 'failures="[0-9]*"' "$repo/build-arm64/emulated-tests.xml" | head -n 1 | tr -dc 0-9)
echo "arm64 under emulation: $ran of $total tests ran, $((ran - failed)) passed, $failed failed;" \
     "$left_out left out (label child-process: they start processes, which a QProcess under qemu-user 7.2 cannot)"
((status == 0)) || failures=$((failures + 1))

note "booting the arm64 package in an arm64 Debian"
"$repo/tests/packaging/check-boot.sh" --arch arm64 "$repo/build-arm64" "$deb" || failures=$((failures + 1))

note "arm64: $failures part(s) failed, $((SECONDS - started)) s in all"
((failures == 0))
