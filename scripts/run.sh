#!/usr/bin/env bash
# Installs what building and running need (nothing for the tests), builds the studio
# alone, and starts it. Arguments go to the studio (--minimized, --verbose, ...).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZENTILE_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build" --parallel "$(nproc)" --target zentile-studio
exec "$build/src/zentile-studio" "$@"
