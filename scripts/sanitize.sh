#!/usr/bin/env bash
# Builds the project with clang under AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-sanitize (or $ZENTILE_SANITIZE_DIR) and runs the test suite there, under a private
# X server like scripts/test.sh. Warnings are errors, so this build is also the clang build
# check. Every test whose code runs (unit, widget, process) runs here; a leak, an invalid
# access or undefined behaviour stops the process with an error and fails its test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZENTILE_SANITIZE_DIR:-$root/build-sanitize}"
bash "$root/scripts/setup.sh" --test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DZENTILE_SANITIZE=address,undefined \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG"
cmake --build "$build" --parallel "$(nproc)"

# Only leaks inside system libraries (font and display stacks that keep caches for the
# life of the process) are suppressed; the project's own code never is.
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-system.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The install, package and include-layering checks look at the build tree and its files, not
# at running code; scripts/test.sh runs them. It also runs the real-desktop check, which drives
# the desktops' own compositors and portals and would only take as long again here.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure --timeout 600 \
    -LE '^(install|package|layering|desktop)$'
