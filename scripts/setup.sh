#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when something is missing.
#   setup.sh          what building and running the studio need
#   setup.sh --test   that, plus what the tests, benchmarks, developer tools and the
#                     install and package checks need
#   setup.sh --package  that, plus what cpack needs to compute the package's dependencies
#   setup.sh --desktop  that, plus the real Wayland desktops the desktop check runs the studio
#                       on (KWin, mutter and Weston nested on Xvfb, with their desktop portals)
# Safe to run again and again: with everything present it only asks dpkg.
set -euo pipefail

build_and_run=(
    g++ cmake ninja-build pkgconf
    qt6-base-dev qt6-base-dev-tools libqt6gui6 qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    qcoro-qt6-dev nlohmann-json3-dev libsimdjson-dev libqrcodegencpp-dev
    libx11-dev libxtst-dev libevdev-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb-xkb-dev xkb-data
    fonts-dejavu-core fonts-roboto-unhinted
)
test_only=(
    libbenchmark-dev
    xvfb xauth x11-utils x11-xkb-utils
    python3-fonttools python3-brotli
    clang libclang-rt-14-dev ccache
    dbus-daemon strace
    iproute2
    desktop-file-utils appstream man-db groff-base file dpkg-dev lintian
)
desktop=(
    xvfb xauth x11-utils xdotool imagemagick iproute2 util-linux dbus-daemon dbus-bin python3-gi
    xwayland wev qt6-wayland qtwayland5
    weston
    kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde
    mutter xdg-desktop-portal-gnome xdg-desktop-portal-gtk
)

packages=("${build_and_run[@]}")
list_only=false
for arg in "$@"; do
    case "$arg" in
        --test) packages+=("${test_only[@]}") ;;
        --package) packages+=(dpkg-dev file) ;;
        --desktop) packages+=("${desktop[@]}") ;;
        --list) list_only=true ;; # print the packages, install nothing
        *) echo "usage: $0 [--test] [--package] [--desktop] [--list]" >&2; exit 2 ;;
    esac
done
if $list_only; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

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
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
