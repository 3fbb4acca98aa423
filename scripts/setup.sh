#!/usr/bin/env bash
# Installs every Debian package the project needs, only when something is missing.
# Safe to run again and again: with everything present it only asks dpkg.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkgconf
    qt6-base-dev qt6-base-dev-tools libqt6gui6
    qcoro-qt6-dev nlohmann-json3-dev libsimdjson-dev libqrcodegencpp-dev
    libx11-dev libxtst-dev libevdev-dev
    libbenchmark-dev
    xvfb xauth x11-utils
    fonts-dejavu-core fonts-roboto-unhinted
    python3-fonttools python3-brotli
    clang libclang-rt-14-dev ccache
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
