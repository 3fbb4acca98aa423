#!/usr/bin/env bash
# Installs the built tree into a temporary DESTDIR (prefix /usr) and checks what landed
# there: every file, the launcher entry (desktop-file-validate), the AppStream metadata
# (appstreamcli validate), the man page, the udev rule, the module list and the firewall
# definitions.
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
    "$root/share/man/man1/zentile-studio.1"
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

# The man page renders without warnings.
warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$root/share/man/man1/zentile-studio.1" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man page: $warnings"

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
