#!/usr/bin/env bash
# Installs what is missing, builds, and starts the studio.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
exec "${ZENTILE_BUILD_DIR:-$root/build}/src/zentile-studio" "$@"
