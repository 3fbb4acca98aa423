#!/usr/bin/env bash
# Installs what is missing (the test tool chain included), builds, and runs the whole test
# suite through CTest: unit, widget and process tests, the install check (validators on a
# DESTDIR install), the package check (cpack -G DEB) and the real-desktop check (label
# "desktop": scripts/desktop-check.sh on KWin, mutter and Weston, from setup.sh --desktop). The
# suite runs under a private X server (Xvfb): the injection and signal tests need a real
# display, the widget tests run offscreen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZENTILE_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" --test --desktop
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure --timeout 300
