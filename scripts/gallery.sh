#!/usr/bin/env bash
# The gallery: runs the screen check, which draws every screen of the shell
# at 800x480, 1280x800 and 1920x1080 into build/screens, then puts them in
# docs/screens/ as small indexed-colour PNGs with an index page. Run it after
# a change to what any screen shows, and commit docs/screens/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEK_BUILD_DIR:-$root/build}"
out="$root/docs/screens"
sizes=(800x480 1280x800 1920x1080)
command -v convert > /dev/null || { echo "gallery: needs ImageMagick (apt install imagemagick)" >&2; exit 1; }

if [[ "${1:-}" != "--no-run" ]]; then
  "$root/scripts/build.sh" tst_qml
  rm -rf "$build/screens"
  # One test at a time, so the pictures' times give the index its order.
  # The pictures are written whatever the check finds; its verdict is
  # printed, not a reason to keep an old gallery.
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software DBUS_SESSION_BUS_ADDRESS= \
    ctest --test-dir "$build" -R '^qml_tst_screens_' --output-on-failure || \
    echo "gallery: the screen check found problems (above); the pictures show them" >&2
fi
shopt -s nullglob
pictures=("$build"/screens/*.png)
if (( ${#pictures[@]} == 0 )); then
  echo "gallery: no pictures in $build/screens" >&2
  exit 1
fi

rm -rf "$out"
mkdir -p "$out"
# 32 colours: the shell's flat tones and enough shades for smooth text.
for picture in "${pictures[@]}"; do
  convert "$picture" -strip -dither None -colors 32 -define png:compression-level=9 \
    "PNG8:$out/$(basename "$picture")"
done

# The index: one row a screen, one column a size, in the order the check
# visits them (the pictures' times).
{
  echo "# Every screen of the shell"
  echo
  echo "Drawn by the screen check (\`tests/app/tst_screens_*.qml\`) on the offscreen platform"
  echo "with the software renderer, and put here by \`scripts/gallery.sh\`. Each screen at"
  echo "the three screen sizes the check holds it to; a picture links to itself at full size."
  echo
  header="| Screen |"
  rule="|---|"
  for size in "${sizes[@]}"; do header+=" $size |"; rule+="---|"; done
  echo "$header"
  echo "$rule"
  declare -A seen=()
  for picture in $(ls -tr "$build"/screens/*.png); do
    name="$(basename "$picture" .png)"
    screen="${name%-*}"
    [[ -n "${seen[$screen]:-}" ]] && continue
    seen[$screen]=1
    row="| \`$screen\` |"
    for size in "${sizes[@]}"; do
      file="$screen-$size.png"
      if [[ -f "$out/$file" ]]; then
        row+=" [<img src=\"$file\" width=\"240\" alt=\"$screen at $size\">]($file) |"
      else
        row+=" (none) |"
      fi
    done
    echo "$row"
  done
} > "$out/README.md"
echo "gallery: $(ls "$out"/*.png | wc -l) pictures, $(du -sh "$out" | cut -f1) in $out"
