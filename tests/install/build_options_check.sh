#!/usr/bin/env bash
# The split between building and testing: the default package list holds nothing that only
# the tests need, a configure with -DZENTILE_BUILD_TESTS=OFF has no test, benchmark or tool
# target, warnings are errors only when asked for, and the scripts ask for it.
set -euo pipefail
source_dir="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

run_list="$(bash "$source_dir/scripts/setup.sh" --list)"
test_list="$(bash "$source_dir/scripts/setup.sh" --test --list)"
for p in xvfb clang libbenchmark-dev python3-fonttools dbus-daemon desktop-file-utils appstream; do
    grep -qx "$p" <<<"$run_list" && fail "setup.sh installs the test-only $p for building and running"
    grep -qx "$p" <<<"$test_list" || fail "setup.sh --test lacks $p"
done
for p in qt6-base-dev qt6-l10n-tools qt6-tools-dev qcoro-qt6-dev; do
    grep -qx "$p" <<<"$run_list" || fail "setup.sh lacks $p"
done
grep -q 'build.sh" --test' "$source_dir/scripts/test.sh" && grep -q 'setup.sh" "\$@"' "$source_dir/scripts/build.sh" \
    || fail "test.sh does not install the test packages"
for script in build.sh run.sh package.sh sanitize.sh; do
    grep -q -- '-DCMAKE_COMPILE_WARNING_AS_ERROR=ON' "$source_dir/scripts/$script" || fail "$script builds without warnings as errors"
done

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
cmake -S "$source_dir" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTILE_BUILD_TESTS=OFF \
    -DZENTILE_PUBLIC_URL=https://example.org/zentile-studio/ -DZENTILE_MAINTAINER="Jane Doe <jane@example.org>" > "$tree.log" 2>&1 \
    || { cat "$tree.log" >&2; rm -f "$tree.log"; fail "configure without tests"; }
rm -f "$tree.log"
targets="$(cmake --build "$tree" --target help)"
grep -q 'zentile-studio' <<<"$targets" || fail "no zentile-studio target"
for t in _test: _bench: phone-sim: zentile-screens: zentile-logo:; do
    grep -q -- "$t" <<<"$targets" && fail "a packaging configure still has a $t target"
done
grep -qx 'CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=OFF' "$tree/CMakeCache.txt" || fail "warnings are errors by default"
# Where the pages are published, the metadata names the homepage and the screenshot there.
meta="$tree/data/io.zentile.Studio.metainfo.xml"
appstreamcli validate --no-net "$meta" || fail "appstreamcli validate with a public address"
grep -qF '<url type="homepage">https://example.org/zentile-studio/</url>' "$meta" || fail "metainfo lacks the homepage"
grep -qF '<image>https://example.org/zentile-studio/screenshots/io.zentile.Studio-main.png</image>' "$meta" \
    || fail "metainfo lacks the screenshot"
# Package fields from the options: the maintainer named, the homepage where pages are published.
cpack_config="$tree/CPackConfig.cmake"
grep -qF 'set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Jane Doe <jane@example.org>")' "$cpack_config" || fail "maintainer option unused"
grep -qF 'set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/zentile-studio/")' "$cpack_config" || fail "no Homepage"
grep -qF -- ' -- Jane Doe <jane@example.org>  ' "$tree/debian/zentile-studio/changelog.Debian" || fail "changelog signature"
# A named maintainer's address is checked by lintian: no override for the placeholder.
overrides="$tree/debian/zentile-studio/lintian-overrides"
[ -f "$overrides" ] || fail "no lintian overrides"
grep -q 'bogus-mail-host' "$overrides" && fail "placeholder override with a real maintainer"
# Release builds are hardened as dpkg-buildflags would build them.
compile="$(grep -m1 '"command".*zentile-studio.dir/main.cpp' "$tree/compile_commands.json" || grep -m1 '"command"' "$tree/compile_commands.json")"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection; do
    grep -qF -- "$flag" <<<"$compile" || fail "Release build lacks $flag"
done
grep -qF -- '-Wl,-z,relro,-z,now' "$tree/build.ninja" || fail "Release build links without full RELRO and bind-now"

# A maintainer that is not "Name <address>" stops the configure.
if cmake -S "$source_dir" -B "$tree-bad" -G Ninja -DZENTILE_BUILD_TESTS=OFF -DZENTILE_MAINTAINER=nobody > "$tree-bad.log" 2>&1; then
    rm -rf "$tree-bad" "$tree-bad.log"
    fail "a malformed maintainer was accepted"
fi
grep -q 'ZENTILE_MAINTAINER must read' "$tree-bad.log" || { cat "$tree-bad.log" >&2; rm -rf "$tree-bad" "$tree-bad.log"; fail "no clear error for a malformed maintainer"; }
rm -rf "$tree-bad" "$tree-bad.log"
echo "build options check passed"
