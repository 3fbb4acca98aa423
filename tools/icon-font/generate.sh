#!/usr/bin/env bash
# Regenerates assets/fonts/MaterialIcons.ttf from Google's Material Icons fonts.
# Fetches the npm package into a temporary folder (never part of the build), checks it
# against the recorded checksum, builds the font and copies the licence beside it.
# Needs npm, /usr/bin/python3 with python3-fonttools and python3-brotli.
set -euo pipefail

package=material-icons
version=1.13.14
sha256=31196d01fc9f0615eb35bd0c51a40a2248351268432c5939fe8a2ebee21aa599

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
out="$repo/assets/fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "$package@$version" >/dev/null)
tarball="$work/$package-$version.tgz"
echo "$sha256  $tarball" | sha256sum --check --quiet
tar -xzf "$tarball" -C "$work"

mkdir -p "$out"
/usr/bin/python3 "$here/build_icon_font.py" --table "$here/codepoints.tsv" \
    --fonts "$work/package/iconfont" --out "$out/MaterialIcons.ttf"
cp "$work/package/LICENSE" "$out/MaterialIcons-LICENSE.txt"
