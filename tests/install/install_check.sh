#!/usr/bin/env bash
# Installs the built tree into a temporary DESTDIR (prefix /usr) and checks what landed
# there: every file, the launcher entry (desktop-file-validate), the AppStream metadata
# (appstreamcli validate), the compressed man page and what it documents, the copyright
# file and changelog, the udev rule, the module list and the firewall definitions.
set -euo pipefail
build="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr > "$stage.log" 2>&1 || { cat "$stage.log" >&2; fail "cmake --install"; }
rm -f "$stage.log"
root="$stage/usr"
id=io.zentile.Studio

expected=(
    "$root/bin/zentile-studio"
    "$root/share/applications/$id.desktop"
    "$root/share/metainfo/$id.metainfo.xml"
    "$root/share/icons/hicolor/48x48/apps/$id.png"
    "$root/share/icons/hicolor/128x128/apps/$id.png"
    "$root/share/icons/hicolor/256x256/apps/$id.png"
    "$root/share/icons/hicolor/scalable/apps/$id.svg"
    "$root/share/man/man1/zentile-studio.1.gz"
    "$root/share/doc/zentile-studio/copyright"
    "$root/share/doc/zentile-studio/changelog.Debian.gz"
    "$root/share/doc/zentile-studio-uinput/copyright"
    "$root/share/doc/zentile-studio-uinput/changelog.Debian.gz"
    "$root/share/lintian/overrides/zentile-studio"
    "$root/share/lintian/overrides/zentile-studio-uinput"
    "$root/lib/udev/rules.d/70-zentile-studio-uinput.rules"
    "$root/lib/modules-load.d/zentile-studio.conf"
    "$root/lib/firewalld/services/zentile-studio.xml"
    "$stage/etc/ufw/applications.d/zentile-studio"
)
for f in "${expected[@]}"; do
    [ -f "$f" ] || fail "not installed: ${f#"$stage"}"
done
[ -x "$root/bin/zentile-studio" ] || fail "binary not executable"

# Icons are the sizes their folders say.
for size in 48 128 256; do
    file "$root/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size," \
        || fail "icon ${size}x${size} has another size"
done

desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
desktop="$root/share/applications/$id.desktop"
grep -qx 'Categories=Utility;' "$desktop" || fail "Categories"
grep -qx 'StartupWMClass=zentile-studio' "$desktop" || fail "StartupWMClass"
grep -q '^Keywords=' "$desktop" || fail "Keywords"
grep -qx "Icon=$id" "$desktop" || fail "Icon"

appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
meta="$root/share/metainfo/$id.metainfo.xml"
for tag in '<binary>zentile-studio</binary>' '<content_rating type="oars-1.1"' '<release version=' "<launchable type=\"desktop-id\">$id.desktop</launchable>"; do
    grep -qF "$tag" "$meta" || fail "metainfo lacks $tag"
done
# Homepage and screenshot only where the pages are published (ZENTILE_PUBLIC_URL); no
# address that leads nowhere.
public_url="$(sed -n 's/^ZENTILE_PUBLIC_URL:STRING=//p' "$build/CMakeCache.txt")"
if [ -z "$public_url" ]; then
    if grep -q 'https\?://' "$meta"; then fail "metainfo names a web address although none is published"; fi
else
    grep -qF "<image>${public_url%/}/screenshots/$id-main.png</image>" "$meta" || fail "metainfo lacks the screenshot"
    grep -qF "<url type=\"homepage\">${public_url%/}/</url>" "$meta" || fail "metainfo lacks the homepage"
fi

grep -qF '<project_license>Apache-2.0</project_license>' "$meta" || fail "metainfo licence"

# The man page: compressed without a name or time stamp (reproducible), renders without
# warnings, and documents the exit codes, the backends in their order, the files by their
# XDG folders and the uinput package.
man_gz="$root/share/man/man1/zentile-studio.1.gz"
gzip -t "$man_gz" || fail "man page is not gzip data"
[ "$(od -An -tx1 -j3 -N5 "$man_gz" | tr -d ' ')" = "0000000000" ] || fail "man page carries a name or time stamp"
warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man page: $warnings"
manual="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$man_gz" 2>/dev/null | col -b)"
section() { awk -v name="$1" '/^[A-Z][A-Z ]+$/ { inside = ($0 == name) } inside' <<<"$manual"; }
exits="$(section 'EXIT STATUS')"
for code in 0 1 2; do
    grep -qE "^ +$code\b" <<<"$exits" || fail "man page: exit status $code undocumented"
done
input="$(section INPUT | tr -s ' \n' '  ')"
grep -qE 'X11 session: 1\. XTest.* 2\. uinput' <<<"$input" || fail "man page: X11 backend order"
grep -qE 'Wayland session: 1\. uinput.* 2\. the desktop.s remote-input portal.* 3\. XTest into Xwayland' <<<"$input" \
    || fail "man page: Wayland backend order"
grep -q 'sudo apt install zentile-studio-uinput' <<<"$input" || fail "man page: the uinput package"
files="$(section FILES)"
for path in '$XDG_CONFIG_HOME/Zentile/Zentile Studio.ini' '$XDG_CONFIG_HOME/autostart/io.zentile.Studio.desktop' \
    '$XDG_DATA_HOME/Zentile/Zentile Studio/link_secret'; do
    grep -qF "$path" <<<"$files" || fail "man page: $path"
done
for variable in XDG_CONFIG_HOME XDG_DATA_HOME; do
    section ENVIRONMENT | grep -qx " *$variable" || fail "man page: $variable undocumented"
done

# Copyright (machine-readable) and changelog, the same for both packages.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
for package in zentile-studio zentile-studio-uinput; do
    doc="$root/share/doc/$package"
    copyright="$doc/copyright"
    head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "$package copyright format"
    grep -qx 'License: Apache-2.0' "$copyright" || fail "$package copyright licence"
    grep -qx 'Files: assets/fonts/MaterialIcons.ttf' "$copyright" || fail "$package copyright: the icon font"
    grep -q 'Roboto' "$copyright" || fail "$package copyright: the text font"
    zcat "$doc/changelog.Debian.gz" | head -1 | grep -qE "^$package \\(${version//./\\.}-[0-9]+\\) unstable; urgency=medium$" \
        || fail "$package changelog: $(zcat "$doc/changelog.Debian.gz" | head -1)"
done

grep -qxF 'KERNEL=="uinput", SUBSYSTEM=="misc", TAG+="uaccess", OPTIONS+="static_node=uinput"' \
    "$root/lib/udev/rules.d/70-zentile-studio-uinput.rules" || fail "udev rule"
grep -qx 'uinput' "$root/lib/modules-load.d/zentile-studio.conf" || fail "modules-load.d"
python3 - "$root/lib/firewalld/services/zentile-studio.xml" <<'PY' || fail "firewalld service"
import sys, xml.etree.ElementTree as ET
ports = {(p.get("protocol"), p.get("port")) for p in ET.parse(sys.argv[1]).getroot().iter("port")}
sys.exit(0 if ports == {("udp", "47820"), ("tcp", "47822")} else 1)
PY
grep -qx 'ports=47820/udp|47822/tcp' "$stage/etc/ufw/applications.d/zentile-studio" || fail "ufw profile"
grep -qx '\[zentile-studio\]' "$stage/etc/ufw/applications.d/zentile-studio" || fail "ufw profile name"

echo "install check passed"
