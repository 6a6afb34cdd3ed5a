#!/usr/bin/env bash
# The demo: installs what is missing, builds, starts the simulated device
# services on a private system bus and shows the shell on them.
#
#   scripts/demo.sh [--system-bus]
#
#   --system-bus  use the machine's real system bus and services instead of
#                 the simulated ones (as on a device)
#
# Without a display the shell runs under Xvfb: the script writes screenshots
# and says how to tap the screen with xdotool. (Qt's VNC platform would
# listen on every network interface without a password, so it is not used.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
use_system_bus=0
for arg in "$@"; do
  case "$arg" in
    --system-bus) use_system_bus=1 ;;
    *) echo "usage: $0 [--system-bus]" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" orvek-shell
shell="${ORVEK_BUILD_DIR:-$root/build}/src/orvek-shell"
runtime=$(mktemp -d /tmp/orvek-demo.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT INT TERM

# A throwaway access code and cloud key pair for the About page.
code=$("$root/scripts/provision-device.sh" --dir "$runtime/device" --owner "$(id -un)" --generate-key \
         --private-key-out "$runtime/cloud-private-key.pem" --print-code 2> "$runtime/provision.log") \
  || { cat "$runtime/provision.log" >&2; exit 1; }
export ORVEK_DEVICE_SETTINGS="$runtime/device/device.conf"
echo "About page access code: $code"

if ((use_system_bus == 0)); then
  /usr/bin/python3 "$root/sim/services.py" --demo --address-file "$runtime/bus" > "$runtime/services.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$runtime/bus" ]] && break; sleep 0.1; done
  [[ -s "$runtime/bus" ]] || { cat "$runtime/services.log"; echo "The simulated services did not start." >&2; exit 1; }
  export DBUS_SYSTEM_BUS_ADDRESS="$(cat "$runtime/bus")"
  echo "Simulated services on $DBUS_SYSTEM_BUS_ADDRESS"
  echo "Drive the connectivity manager stand-in from another terminal with:"
  echo "  DBUS_SYSTEM_BUS_ADDRESS='$DBUS_SYSTEM_BUS_ADDRESS' $root/sim/orvek-cm --help"
  echo "and the simulated NetworkManager with $root/sim/nm-sim --help. Its Wi-Fi passphrases:"
  "$root/sim/nm-sim" passphrases | sed 's/^/  /'
  echo "A wrong passphrase makes it ask the shell's secret agent for another, as NetworkManager does;"
  echo "'nm-sim agents' and 'nm-sim secret-requests' show the agent and what it was asked."
  # Reboot and PowerOff reach only the simulated logind; say so here.
  "$root/sim/logind-sim" watch &
  pids+=($!)
  echo "The Power page's Reboot and Shutdown go to the simulated logind: this machine is not restarted."

fi
# The demo keeps its schedule apart from a real installation's.
export XDG_DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share/orvek-shell-demo}"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" || -n "${QT_QPA_PLATFORM:-}" ]]; then
  # On a desktop a 1280x800 window instead of the device's full screen
  # (ORVEK_WINDOWED=0 asks for the full screen).
  if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    export ORVEK_WINDOWED="${ORVEK_WINDOWED:-1}"
  fi
  "$shell"
else
  display=":$((90 + RANDOM % 9))"
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > "$runtime/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break; sleep 0.1; done
  export DISPLAY="$display"
  "$shell" &
  shell_pid=$!
  pids+=($shell_pid)
  shot="${ORVEK_DEMO_SCREENSHOT:-/tmp/orvek-shell-demo.png}"
  echo "No display: the shell runs under Xvfb on $display."
  echo "A screenshot is written to $shot every 5 seconds; stop with Ctrl-C."
  echo "Tap the screen at x,y (pixels of the 1280x800 screen) from another terminal with:"
  echo "  DISPLAY=$display xdotool mousemove X Y click 1"
  while kill -0 "$shell_pid" 2>/dev/null; do
    sleep 5
    import -display "$display" -window root "$shot.tmp.png" 2>/dev/null && mv "$shot.tmp.png" "$shot"
  done
fi
