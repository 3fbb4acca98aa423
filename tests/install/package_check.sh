#!/usr/bin/env bash
# Builds the Debian packages from the built tree (cpack -G DEB) and checks them: the studio
# and the opt-in uinput package with their fields, computed dependencies, a stripped and
# hardened binary, the files of each, the conffile and the maintainer scripts; lintian
# finds no error or warning beyond the tags overridden (each with its reason); apt could
# install both.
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
uinput_debs=("$out"/zentile-studio-uinput_*_all.deb)
[ ${#uinput_debs[@]} -eq 1 ] || fail "expected one zentile-studio-uinput_*_all.deb, found ${#uinput_debs[@]}"
uinput_deb="${uinput_debs[0]}"

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
project_version="$(cache CMAKE_PROJECT_VERSION)"
version="$project_version-$(cache ZENTILE_DEBIAN_REVISION)"
maintainer="$(cache ZENTILE_MAINTAINER)"
public_url="$(cache ZENTILE_PUBLIC_URL)"
field() { dpkg-deb --field "$1" "$2"; }

# The studio.
[ "$(field "$deb" Package)" = zentile-studio ] || fail "package name"
[ "$(field "$deb" Version)" = "$version" ] || fail "version $(field "$deb" Version), expected $version"
[ -n "$(field "$deb" Architecture)" ] && [ "$(field "$deb" Architecture)" != all ] || fail "architecture"
[ "$(field "$deb" Maintainer)" = "$maintainer" ] || fail "maintainer: $(field "$deb" Maintainer)"
depends="$(field "$deb" Depends)"
# Computed by dpkg-shlibdeps from the binary, not written by hand.
for lib in libc6 libqt6widgets6 libqt6network6 libqt6dbus6 libx11-6 libxcb1 libxkbcommon0 libxkbcommon-x11-0 fonts-roboto-unhinted xkb-data; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q '\bqt6-wayland\b' <<<"$(field "$deb" Recommends)" || fail "Recommends lacks qt6-wayland"
grep -q '\bzentile-studio-uinput\b' <<<"$(field "$deb" Suggests)" || fail "Suggests lacks zentile-studio-uinput"
if [ -n "$public_url" ]; then
    [ "$(field "$deb" Homepage)" = "$public_url" ] || fail "Homepage: $(field "$deb" Homepage)"
else
    [ -z "$(field "$deb" Homepage)" ] || fail "a Homepage although none is published"
fi
info="$(dpkg-deb --info "$deb")"
grep -q ' conffiles' <<<"$info" || fail "conffiles missing"
grep -q ' postinst' <<<"$info" && fail "the studio loads uinput itself (postinst)"

contents="$(dpkg-deb --contents "$deb")"
for path in ./usr/bin/zentile-studio ./usr/share/applications/io.zentile.Studio.desktop \
    ./usr/share/metainfo/io.zentile.Studio.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/io.zentile.Studio.png \
    ./usr/share/man/man1/zentile-studio.1.gz ./usr/share/doc/zentile-studio/copyright \
    ./usr/share/doc/zentile-studio/changelog.Debian.gz ./usr/share/lintian/overrides/zentile-studio \
    ./usr/lib/firewalld/services/zentile-studio.xml ./etc/ufw/applications.d/zentile-studio; do
    grep -q " $path\$" <<<"$contents" || fail "zentile-studio lacks $path"
done
# /dev/uinput access only by choice.
for path in udev/rules.d modules-load.d; do
    grep -q "$path" <<<"$contents" && fail "zentile-studio installs $path"
done

# The uinput package: data only, tied to this very studio.
[ "$(field "$uinput_deb" Package)" = zentile-studio-uinput ] || fail "uinput package name"
[ "$(field "$uinput_deb" Version)" = "$version" ] || fail "uinput version"
[ "$(field "$uinput_deb" Architecture)" = all ] || fail "uinput architecture"
[ "$(field "$uinput_deb" Depends)" = "zentile-studio (= $version)" ] || fail "uinput Depends: $(field "$uinput_deb" Depends)"
grep -q 'Every program that user runs' <<<"$(field "$uinput_deb" Description)" || fail "uinput description lacks the trade-off"
uinput_info="$(dpkg-deb --info "$uinput_deb")"
grep -q ' postinst' <<<"$uinput_info" && grep -q ' postrm' <<<"$uinput_info" || fail "uinput maintainer scripts"
uinput_contents="$(dpkg-deb --contents "$uinput_deb")"
for path in ./usr/lib/udev/rules.d/70-zentile-studio-uinput.rules ./usr/lib/modules-load.d/zentile-studio.conf \
    ./usr/share/doc/zentile-studio-uinput/copyright ./usr/share/doc/zentile-studio-uinput/changelog.Debian.gz; do
    grep -q " $path\$" <<<"$uinput_contents" || fail "zentile-studio-uinput lacks $path"
done

# The binary: stripped, runs, hardened as dpkg-buildflags would build it.
mkdir "$out/x"
dpkg-deb --extract "$deb" "$out/x"
binary="$out/x/usr/bin/zentile-studio"
file "$binary" | grep -q ', stripped' || fail "binary not stripped: $(file "$binary")"
"$binary" --version | grep -q '^Zentile Studio ' || fail "packaged binary does not run"
if [ "$(cache CMAKE_BUILD_TYPE)" != Debug ] && [ "$(cache ZENTILE_HARDENING)" != OFF ] && [ -z "$(cache ZENTILE_SANITIZE)" ]; then
    readelf -lW "$binary" | grep -q 'GNU_RELRO' || fail "no RELRO"
    readelf -dW "$binary" | grep -qE 'BIND_NOW|FLAGS_1.*\bNOW\b' || fail "no bind-now"
    symbols="$(readelf --dyn-syms -W "$binary")"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
    grep -qE '__[a-z_]+_chk@' <<<"$symbols" || fail "no fortified libc calls"
fi

# lintian: every error and warning fails, apart from the overridden tags.
if ! lintian --fail-on error,warning --display-level '>=warning' --no-tag-display-limit "$deb" "$uinput_deb" \
    > "$out/lintian.log" 2>&1; then
    cat "$out/lintian.log" >&2
    fail "lintian reports errors or warnings (or did not run)"
fi
if grep -E '^[EW]: ' "$out/lintian.log"; then
    fail "lintian reports the errors or warnings above"
fi

# apt can install both here: every dependency resolves (simulated, nothing is installed).
apt-get install --simulate "$deb" "$uinput_deb" > "$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "apt cannot install the packages"; }
grep -q '^Inst zentile-studio ' "$out/apt.log" || { cat "$out/apt.log" >&2; fail "apt would not install zentile-studio"; }
grep -q '^Inst zentile-studio-uinput ' "$out/apt.log" || { cat "$out/apt.log" >&2; fail "apt would not install zentile-studio-uinput"; }

echo "package check passed: $(basename "$deb") $(basename "$uinput_deb")"
echo "Depends: $depends"
