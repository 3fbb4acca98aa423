#!/usr/bin/env bash
# Builds the Debian package from the built tree (cpack -G DEB) and checks it: computed
# dependencies, a stripped binary, the files of the install, the conffile and the
# maintainer script.
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack"; }
shopt -s nullglob
debs=("$out"/zentile-studio_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one zentile-studio_*.deb, found ${#debs[@]}"
deb="${debs[0]}"

info="$(dpkg-deb --info "$deb")"
depends="$(dpkg-deb --field "$deb" Depends)"
# Computed by dpkg-shlibdeps from the binary, not written by hand.
for lib in libc6 libqt6widgets6 libqt6network6 libqt6dbus6 libx11-6 libxcb1 fonts-roboto-unhinted; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q 'Package: zentile-studio' <<<"$info" || fail "package name"
grep -q 'Architecture: ' <<<"$info" || fail "architecture"
grep -q ' postinst' <<<"$info" || fail "postinst missing"
grep -q ' conffiles' <<<"$info" || fail "conffiles missing"

contents="$(dpkg-deb --contents "$deb")"
for path in ./usr/bin/zentile-studio ./usr/share/applications/io.zentile.Studio.desktop \
    ./usr/share/metainfo/io.zentile.Studio.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/io.zentile.Studio.png \
    ./usr/share/man/man1/zentile-studio.1 ./usr/lib/udev/rules.d/70-zentile-studio-uinput.rules \
    ./usr/lib/modules-load.d/zentile-studio.conf ./usr/lib/firewalld/services/zentile-studio.xml \
    ./etc/ufw/applications.d/zentile-studio; do
    grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done

mkdir "$out/x"
dpkg-deb --extract "$deb" "$out/x"
file "$out/x/usr/bin/zentile-studio" | grep -q ', stripped' || fail "binary not stripped: $(file "$out/x/usr/bin/zentile-studio")"
"$out/x/usr/bin/zentile-studio" --version | grep -q '^Zentile Studio ' || fail "packaged binary does not run"

# apt can install it here: every dependency resolves (simulated, nothing is installed).
apt-get install --simulate "$deb" > "$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "apt cannot install the package"; }
grep -q '^Inst zentile-studio ' "$out/apt.log" || { cat "$out/apt.log" >&2; fail "apt would not install zentile-studio"; }

echo "package check passed: $(basename "$deb")"
echo "Depends: $depends"
