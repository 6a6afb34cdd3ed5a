#!/usr/bin/env bash
# Builds the Debian package from the build folder as scripts/package.sh does
# and checks it: its name, the files with their owners and modes, the control
# fields and scripts, the unit inside, and lintian without errors or warnings.
# ARCH is the Debian architecture the build is for: the build machine's
# unless given (arm64 for scripts/build-arm64.sh).
#
#   check-package.sh BUILD_DIR [ARCH]
set -euo pipefail
build=${1:?usage: check-package.sh BUILD_DIR [ARCH]}
arch=${2:-$(dpkg --print-architecture)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A packager's umask must not leak into the package.
umask 077
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$work/out/orvek-shell_${version}_${arch}.deb"
[[ -f "$deb" ]] || { ls "$work/out" >&2; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }

# Every entry, root's, with its mode; folders too, since dpkg creates the
# ones a device lacks with these modes.
expected="$work/expected"
cat > "$expected" <<'LIST'
drwxr-xr-x root/root ./etc/
drwxr-xr-x root/root ./etc/orvek-shell/
drwxr-xr-x root/root ./lib/
drwxr-xr-x root/root ./lib/systemd/
drwxr-xr-x root/root ./lib/systemd/system/
-rw-r--r-- root/root ./lib/systemd/system/orvek-shell-fallback.service
-rw-r--r-- root/root ./lib/systemd/system/orvek-shell.service
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/orvek-shell
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/sysusers.d/
-rw-r--r-- root/root ./usr/lib/sysusers.d/orvek-shell.conf
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/orvek-shell/
-rw-r--r-- root/root ./usr/share/doc/orvek-shell/README.md
-rw-r--r-- root/root ./usr/share/doc/orvek-shell/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/orvek-shell/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/orvek-shell
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/orvek-shell.1.gz
drwxr-xr-x root/root ./usr/share/polkit-1/
drwxr-xr-x root/root ./usr/share/polkit-1/rules.d/
-rw-r--r-- root/root ./usr/share/polkit-1/rules.d/50-orvek-shell.rules
LIST
dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | awk '{ print $1, $2, $6 }' | grep -v ' \./$' | sort -k3 > "$work/actual"
if ! diff -u "$expected" "$work/actual"; then
  fail "the package's files differ from the list (- expected, + packaged)"
fi

# Control: the fields an image build relies on, and the run-time packages a
# device needs beyond the linked libraries.
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == orvek-shell ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ "$(field Architecture)" == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
echo "Depends: $depends"
for package in libqt6core6 libqt6gui6 libqt6qml6 libqt6quick6 libqt6dbus6 libnm0 libqrcodegencpp1 \
               libqt6opengl6 qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts \
               qml6-module-qtquick-shapes qml6-module-qtquick-virtualkeyboard qt6-virtualkeyboard-plugin \
               fonts-noto-color-emoji libgl1-mesa-dri polkitd systemd; do
  grep -qE "(^|, )$package( |,|$)" <<< "$depends" || fail "Depends lacks $package"
done

# The maintainer scripts: present, executable, valid sh.
dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - | awk '{ print $1, $6 }' | sort -k2 > "$work/control"
for script in postinst prerm postrm; do
  grep -qx -- "-rwxr-xr-x ./$script" "$work/control" || fail "control $script missing or not 0755"
done
mkdir "$work/control-files"
dpkg-deb -e "$deb" "$work/control-files"
for script in postinst prerm postrm; do
  sh -n "$work/control-files/$script" || fail "$script is not valid sh"
done

# The unit and the binary as shipped.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
grep -qx 'ExecStart=/usr/bin/orvek-shell' "$work/root/lib/systemd/system/orvek-shell.service" \
  || fail "the packaged unit does not start /usr/bin/orvek-shell"
# The binary is for the architecture the package names.
case $arch in
  amd64) machine='Advanced Micro Devices X86-64' ;;
  arm64) machine='AArch64' ;;
  *) machine= ;;
esac
if [[ -n "$machine" ]]; then
  grep -q "Machine: *$machine\$" <<< "$(readelf -hW "$work/root/usr/bin/orvek-shell")" \
    || fail "the packaged binary is not for $arch ($machine)"
fi
if readelf -S "$work/root/usr/bin/orvek-shell" | grep -q '\.debug_info'; then
  fail "the packaged binary is not stripped"
fi
# The sanitizer build leaves the hardening flags out on purpose (its run-time
# checks take their place): its package is checked for everything else.
hardened=1
[[ ${ORVEK_UNHARDENED_BUILD:-0} == 1 ]] && hardened=0
if ((hardened)); then
  # Built with Debian's hardening flags: every compiler command of the shell
  # has them, and the binary shows full RELRO (relro and bind-now) and the
  # stack protector.
  commands=$(cd "$build" && ninja -t commands src/orvek-shell)
  grep -qE '(^| )-c ' <<< "$commands" || fail "no compiler commands for the shell in $build"
  for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Werror=format-security; do
    unflagged=$(grep -E '(^| )-c ' <<< "$commands" | grep -c -v -- " $flag " || true)
    ((unflagged == 0)) || fail "$unflagged compiler commands of the shell lack $flag"
  done
  tail -n 1 <<< "$commands" | grep -q -- '-Wl,-z,relro -Wl,-z,now' || fail "the shell is not linked with -z relro -z now"
  binary="$work/root/usr/bin/orvek-shell"
  # (Read whole first: grep -q would cut readelf off, a failure under pipefail.)
  grep -q 'GNU_RELRO' <<< "$(readelf -lW "$binary")" || fail "the binary has no RELRO segment"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<< "$(readelf -dW "$binary")" \
    || fail "the binary is not linked with -z now"
  grep -q ' __stack_chk_fail' <<< "$(readelf --dyn-syms -W "$binary")" || fail "the binary has no stack protector"
fi

# lintian: neither errors nor warnings nor hardening tags (the README lists
# the informational tags left; the one override says why).
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }
cat "$work/lintian.log"
if ((hardened)) && grep -E ' hardening-' "$work/lintian.log"; then
  fail "lintian finds the build's hardening incomplete"
fi

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "PASS: $(basename "$deb")"
