#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest.
# The suite runs under a private X server (Xvfb): the injection tests need a real
# display, the widget tests run offscreen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZENTILE_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure --timeout 300
