#!/usr/bin/env bash
# Builds the Debian package: a Release build without tests, benchmarks and tools in
# ./build-package (or $ZENTILE_PACKAGE_BUILD_DIR), then `cpack -G DEB`. The package lands
# in ./dist (or the folder given as first argument); install it with
#   sudo apt install ./dist/zentile-studio_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZENTILE_PACKAGE_BUILD_DIR:-$root/build-package}"
out="$(realpath -m "${1:-$root/dist}")"
bash "$root/scripts/setup.sh" --package
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTILE_BUILD_TESTS=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build" --parallel "$(nproc)"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/zentile-studio_*.deb
