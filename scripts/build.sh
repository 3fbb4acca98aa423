#!/usr/bin/env bash
# Installs what is missing, then configures and builds into ./build (or $ZENTILE_BUILD_DIR).
#   build.sh          the studio with its tests, benchmarks and tools; packages for building and running
#   build.sh --test   the same, plus the packages the tests need
# Warnings are errors here (and so in CI); a plain CMake build only reports them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZENTILE_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh" "$@"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build" --parallel "$(nproc)"
