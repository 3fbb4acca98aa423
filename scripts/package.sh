#!/usr/bin/env bash
# Builds the Debian packages: a hardened Release build without tests, benchmarks and tools
# in ./build-package (or $ZENTILE_PACKAGE_BUILD_DIR), then `cpack -G DEB`. The packages land
# in ./dist (or the folder given as first argument); install the studio with
#   sudo apt install ./dist/zentile-studio_*.deb
# and, only to give the user at the seat access to /dev/uinput, also
#   sudo apt install ./dist/zentile-studio-uinput_*.deb
# Extra arguments after the folder go to the configure, e.g.
#   -DZENTILE_MAINTAINER="Name <address>" -DZENTILE_PUBLIC_URL=https://...
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZENTILE_PACKAGE_BUILD_DIR:-$root/build-package}"
out="$(realpath -m "${1:-$root/dist}")"
bash "$root/scripts/setup.sh" --package
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTILE_BUILD_TESTS=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${@:2}"
cmake --build "$build" --parallel "$(nproc)"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/zentile-studio_*.deb "$out"/zentile-studio-uinput_*.deb
