#!/usr/bin/env bash
# Renders assets/images/invalid_contact.png from its SVG source. The PNG is
# committed, so a build never needs this script; run it after editing the SVG.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
svg="$root/assets/images/invalid_contact.svg"
png="$root/assets/images/invalid_contact.png"

if ! command -v rsvg-convert > /dev/null; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y --no-install-recommends librsvg2-bin
fi
rsvg-convert --width 400 --height 320 --format png --output "$png" "$svg"
echo "wrote $png"
