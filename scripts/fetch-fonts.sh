#!/usr/bin/env bash
# Fetches the clock fonts and the icon font once, with `npm pack`, into a
# cache that the build embeds. Versions are pinned.
set -euo pipefail
dest="${ORVEK_FONT_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/orvek-shell/fonts}"
wanted=(
  "@expo-google-fonts/azeret-mono@0.4.1 500Medium/AzeretMono_500Medium.ttf"
  "@expo-google-fonts/azeret-mono@0.4.1 400Regular/AzeretMono_400Regular.ttf"
  "@expo-google-fonts/azeret-mono@0.4.1 300Light/AzeretMono_300Light.ttf"
  "@expo-google-fonts/rubik@0.4.2 500Medium/Rubik_500Medium.ttf"
  "material-design-icons-iconfont@6.7.0 dist/fonts/MaterialIcons-Regular.ttf"
)
mkdir -p "$dest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entry in "${wanted[@]}"; do
  read -r pkg file <<<"$entry"
  name=$(basename "$file")
  [[ -s "$dest/$name" ]] && continue
  tarball="$work/$(echo "$pkg" | tr '@/' '__').tgz"
  if [[ ! -f "$tarball" ]]; then
    (cd "$work" && npm pack --silent "$pkg" > packed.txt) 
    mv "$work/$(tail -n1 "$work/packed.txt")" "$tarball"
  fi
  tar -xzf "$tarball" -C "$work" "package/$file"
  cp "$work/package/$file" "$dest/$name"
  echo "Fetched $name"
done
