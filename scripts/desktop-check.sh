#!/usr/bin/env bash
# The studio on real Wayland desktops, from Debian 12's own packages: the phone's input must
# reach the desktop's programs complete, in order, and never stay held.
#
#   desktop-check.sh [--build DIR] [--layout-round auto|on|off] [CASE...]
#   desktop-check.sh [--build DIR] --measure [--keys N]
#
# CASEs (default: kde gnome weston kde-de gnome-de):
#   kde     KWin with xdg-desktop-portal-kde (grants remote input without a question)
#   gnome   mutter with xdg-desktop-portal-gnome; the "user" clicks Share in its real dialog
#   weston  Weston, whose portal has no remote input: the studio must fall back to XTest and
#           say so
#   kde-de  KWin with a German keyboard layout: what a Wayland client receives through the
#           portal (part of the default run when the studio can type characters by layout:
#           --layout-round auto; "on" forces it, "off" reports it as pending)
#   gnome-de  mutter with a German keyboard layout (the host X server's, which nested mutter
#           takes): the characters the portal asks mutter for, in order and each released, and
#           what a Wayland client receives for characters that sit elsewhere on a German
#           keyboard (same --layout-round rule)
# For kde and gnome the phone simulator links to the studio first, then the desktop's
# permission is answered. Through the studio it sends text with capitals and Shift symbols,
# a Ctrl shortcut, a click and a drag into an X11 client (xev) and a native Wayland client
# (wev), which record what arrives; after each it holds a key and a button and unlinks, and
# finally, linked again, holds them while the studio is stopped. Every key and button must arrive complete
# and in order, and nothing may stay held or repeat.
#
# --measure (KDE only): the time from a datagram to its key reaching the Wayland client and
# the rate of keys per second that stays in order, for the studio and for a minimal portal
# client that waits for each reply; and a 1,000-character text through the studio.
#
# Each compositor runs nested on its own Xvfb (the monitor, keyboard and mouse), inside a
# private network namespace, with a private XDG_RUNTIME_DIR, HOME and session bus under a
# temporary directory that keeps every log; the logs are printed when a check fails. Only
# processes this script started are stopped, by their PIDs. A passing run removes that
# directory unless ZENTILE_DESKTOP_CHECK_KEEP is set.
# The packages: scripts/setup.sh --desktop. Exit status: 0 all passed, 1 a check failed,
# 77 the desktops are not installed here.
set -uo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
HELPERS=$HERE/desktop-check

BUILD=${ZENTILE_BUILD_DIR:-$ROOT/build}
LAYOUT_ROUND=auto
MEASURE=false
MEASURE_KEYS=200
CASES=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD=$2; shift 2 ;;
        --layout-round) LAYOUT_ROUND=$2; shift 2 ;;
        --measure) MEASURE=true; shift ;;
        --keys) MEASURE_KEYS=$2; shift 2 ;;
        kde|gnome|weston|kde-de|gnome-de) CASES+=("$1"); shift ;;
        *) echo "usage: $0 [--build DIR] [--layout-round auto|on|off] [--measure [--keys N]] [kde gnome weston kde-de gnome-de]" >&2; exit 2 ;;
    esac
done
BUILD=$(cd "$BUILD" 2>/dev/null && pwd) || { echo "no build directory: $BUILD" >&2; exit 2; }
STUDIO=$BUILD/src/zentile-studio
PHONESIM=$BUILD/tools/phone-sim/phone-sim

missing=()
for tool in Xvfb xdotool xev wev kwin_wayland mutter weston Xwayland dbus-daemon dbus-monitor \
            dbus-update-activation-environment unshare ip import; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
for portal in portal.Desktop impl.portal.desktop.kde impl.portal.desktop.gnome; do
    [ -f "/usr/share/dbus-1/services/org.freedesktop.$portal.service" ] || missing+=("org.freedesktop.$portal")
done
# Debian's own Python, which has python3-gi (not whatever python3 comes first on the PATH)
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import gi' 2>/dev/null || missing+=(python3-gi)
if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIP: the desktops are not installed (missing: ${missing[*]}); run scripts/setup.sh --desktop"
    exit 77
fi
for f in "$STUDIO" "$PHONESIM"; do
    [ -x "$f" ] || { echo "FAIL: $f is not built"; exit 1; }
done

# Everything below runs in a private network namespace with only loopback up: the studio's
# ports, the phone's traffic and the X servers' abstract sockets stay inside it.
if [ "${ZENTILE_DESKTOP_CHECK_NETNS:-}" != 1 ]; then
    args=(--build "$BUILD" --layout-round "$LAYOUT_ROUND" --keys "$MEASURE_KEYS")
    $MEASURE && args+=(--measure)
    if [ "$(id -u)" -eq 0 ]; then
        exec unshare -n env ZENTILE_DESKTOP_CHECK_NETNS=1 bash "${BASH_SOURCE[0]}" "${args[@]}" "${CASES[@]}"
    fi
    exec unshare -rn env ZENTILE_DESKTOP_CHECK_NETNS=1 bash "${BASH_SOURCE[0]}" "${args[@]}" "${CASES[@]}"
fi
ip link set lo up || { echo "FAIL: cannot bring up loopback in the private network namespace"; exit 1; }

if [ "$LAYOUT_ROUND" = auto ]; then
    # the studio types characters by the desktop's layout once it has the setting for it
    if grep -rqs --include='*.cpp' --include='*.h' 'Type the characters the keys show' "$ROOT/src"; then LAYOUT_ROUND=on; else LAYOUT_ROUND=off; fi
fi
if [ ${#CASES[@]} -eq 0 ]; then
    if $MEASURE; then CASES=(kde); else CASES=(kde gnome weston kde-de gnome-de); fi
fi

TOP=$(mktemp -d "${TMPDIR:-/tmp}/zentile-desktop-check.XXXXXX")
VERDICT=$TOP/verdict.txt
: > "$VERDICT"
echo "desktop check: logs under $TOP"

PIDS=()
say() { echo "$*" | tee -a "$VERDICT"; }
pass() { say "PASS  $*"; }
fail() { say "FAIL  $*"; }

bg() {  # bg NAME CMD... : runs in the background with its log in $RIG/NAME.log; PID in PID_NAME
    local name=$1; shift
    "$@" <"${BG_INPUT:-/dev/null}" >"$RIG/$name.log" 2>&1 &
    PIDS+=($!); printf -v "PID_$name" '%s' "$!"
}

stop_started() {  # stops what this script started, newest first: TERM, a grace period, KILL
    local i pid children=()
    # what they started for us: the services the private bus activated (the portals), the
    # compositors' Xwayland
    for pid in "${PIDS[@]}"; do children+=($(pgrep -P "$pid")); done
    for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[$i]}" 2>/dev/null; done
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; done
    for ((i=0; i<30; i++)); do
        local alive=0
        for pid in "${PIDS[@]}" "${children[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ $alive = 0 ] && break
        sleep 0.1
    done
    for pid in "${PIDS[@]}" "${children[@]}"; do kill -9 "$pid" 2>/dev/null; done
    wait 2>/dev/null
    PIDS=()
}
trap 'exec 9>&-; stop_started' EXIT
trap 'exit 130' INT TERM

wait_for() {  # wait_for SECONDS CMD... : polls until CMD succeeds
    local t=$1; shift
    for ((n=0; n<t*5; n++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
    return 1
}

begin_case() {  # begin_case NAME : a fresh runtime directory, home and session bus
    RIG=$TOP/$1
    mkdir -p "$RIG/run" "$RIG/home" "$RIG/shots"; chmod 700 "$RIG/run"
    export XDG_RUNTIME_DIR=$RIG/run HOME=$RIG/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    export XDG_SESSION_TYPE=wayland
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XAUTHORITY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP \
          KDE_FULL_SESSION KDE_SESSION_VERSION XKB_DEFAULT_LAYOUT QT_QPA_PLATFORM
    CASE_FAILED=false
    say "== $1"
}

start_host_x() {  # an Xvfb on a free display: the compositor's monitor, keyboard and mouse
    exec 8>"$RIG/xvfb.displayfd"
    # -noreset: a layout set with setxkbmap stays when its last client leaves
    bg xvfb Xvfb -displayfd 8 -screen 0 1400x900x24 -nolisten tcp -noreset
    exec 8>&-
    wait_for 20 test -s "$RIG/xvfb.displayfd" || { fail "the host Xvfb did not start"; return 1; }
    HOSTX=:$(head -1 "$RIG/xvfb.displayfd")
    wait_for 10 env DISPLAY="$HOSTX" xdpyinfo
}
host_shot() { DISPLAY=$HOSTX import -window root "$RIG/shots/$1.png" 2>/dev/null; }
host_click() { DISPLAY=$HOSTX xdotool mousemove "$1" "$2" sleep 0.3 click 1; }

start_bus() {  # start_bus [CONFIG] : the private session bus
    local config=(--session)
    [ $# -gt 0 ] && config=(--config-file="$1")
    bg dbus dbus-daemon "${config[@]}" --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
    wait_for 10 test -S "$XDG_RUNTIME_DIR/bus"
    bg monitor dbus-monitor --session "interface='org.freedesktop.portal.RemoteDesktop'" \
        "interface='org.freedesktop.impl.portal.RemoteDesktop'" "interface='org.freedesktop.portal.Session'" \
        "interface='org.gnome.Mutter.RemoteDesktop.Session'"
}

xwayland_of() {  # xwayland_of PID : the display (and auth file) of the compositor's Xwayland
    local line
    line=$(pgrep -P "$1" -a | grep -m1 Xwayland) || return 1
    DISPLAY=$(grep -o 'Xwayland :[0-9]*' <<<"$line" | grep -o ':[0-9]*')
    XAUTHORITY=$(grep -o '\-auth [^ ]*' <<<"$line" | cut -d' ' -f2)
    [ -n "$DISPLAY" ]
}

publish_environment() {  # what a session manager does: D-Bus-started services see the desktop
    export DISPLAY WAYLAND_DISPLAY
    [ -n "${XAUTHORITY:-}" ] && export XAUTHORITY || unset XAUTHORITY
    dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR HOME \
        XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_SESSION_TYPE ${XAUTHORITY:+XAUTHORITY} \
        ${KDE_FULL_SESSION:+KDE_FULL_SESSION KDE_SESSION_VERSION} ${XKB_DEFAULT_LAYOUT:+XKB_DEFAULT_LAYOUT} \
        >"$RIG/activation-env.log" 2>&1
}

start_kwin() {
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    start_bus
    # /usr/bin/kwin_wayland carries a file capability that exec refuses where the capability is
    # not in the bounding set (containers); a copy has none and needs none here.
    cp /usr/bin/kwin_wayland "$RIG/kwin_wayland"
    bg kwin env DISPLAY="$HOSTX" "$RIG/kwin_wayland" --x11-display "$HOSTX" --xwayland --socket wayland-zc \
        --width 1280 --height 800 --no-lockscreen
    export WAYLAND_DISPLAY=wayland-zc
    wait_for 30 test -S "$XDG_RUNTIME_DIR/wayland-zc" || { fail "KWin did not start"; return 1; }
    wait_for 30 xwayland_of "$PID_kwin" || { fail "KWin's Xwayland did not start"; return 1; }
    XAUTHORITY=
    publish_environment
}

start_mutter() {
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome
    start_bus
    bg mutter env MUTTER_DEBUG_DUMMY_MODE_SPECS=1280x800 DISPLAY="$HOSTX" mutter --nested --wayland \
        --wayland-display=wayland-zc
    export WAYLAND_DISPLAY=wayland-zc
    wait_for 30 test -S "$XDG_RUNTIME_DIR/wayland-zc" || { fail "mutter did not start"; return 1; }
    wait_for 30 xwayland_of "$PID_mutter" || { fail "mutter's Xwayland did not start"; return 1; }
    # mutter's Xwayland only lets in clients with its cookie (gnome-session exports it)
    publish_environment
}

start_weston() {
    export XDG_CURRENT_DESKTOP=weston
    start_bus
    bg weston env DISPLAY="$HOSTX" weston --backend=x11-backend.so --use-pixman --xwayland --socket=wayland-zc \
        --width=1280 --height=800
    export WAYLAND_DISPLAY=wayland-zc
    wait_for 30 test -S "$XDG_RUNTIME_DIR/wayland-zc" || { fail "Weston did not start"; return 1; }
    wait_for 30 bash -c "grep -q 'xserver listening on display' '$RIG/weston.log'" ||
        { fail "Weston's Xwayland did not start"; return 1; }
    DISPLAY=$(grep -o 'xserver listening on display :[0-9]*' "$RIG/weston.log" | grep -o ':[0-9]*$' | head -1)
    XAUTHORITY=
    publish_environment
}

SECRET_FILE() { echo "$XDG_DATA_HOME/Zentile/Zentile Studio/link_secret"; }

start_studio() {  # start_studio NAME [positions|characters] : the studio on the desktop, as a Wayland client
    # The order and held-key rounds judge key positions, so they run with "Press the same key
    # positions"; the layout round types characters (the default).
    local keys=${2:-positions}
    mkdir -p -m 700 "$XDG_CONFIG_HOME/Zentile"
    printf '[input]\nkeysFromPhone=%s\n' "$keys" > "$XDG_CONFIG_HOME/Zentile/Zentile Studio.ini"
    chmod 600 "$XDG_CONFIG_HOME/Zentile/Zentile Studio.ini"
    bg "$1" env QT_QPA_PLATFORM=wayland QT_LOGGING_RULES='zentile.*.debug=true' "$STUDIO" --verbose --minimized
    STUDIO_PID=$(eval echo "\$PID_$1"); STUDIO_LOG=$RIG/$1.log
    wait_for 30 test -s "$(SECRET_FILE)" || { fail "the studio wrote no link secret"; return 1; }
    wait_for 30 grep -q 'receiver listening on UDP' "$STUDIO_LOG" || { fail "the studio's receiver did not start"; return 1; }
}

link_phone() {  # link_phone NAME : the phone simulator linked, reading commands from $RIG/NAME.in
    PHONE_FIFO=$RIG/$1.in
    rm -f "$PHONE_FIFO"; mkfifo "$PHONE_FIFO"
    # held open (read-write, so that opening it never blocks): the simulator reads commands
    # until the script lets go of it
    exec 9<>"$PHONE_FIFO"
    BG_INPUT=$PHONE_FIFO bg "$1" "$PHONESIM" --device 'Desktop check' --secret-file "$(SECRET_FILE)"
    wait_for 20 grep -q '^linked to' "$RIG/$1.log" || { fail "the phone simulator did not link"; return 1; }
}

portal_started() { grep -q 'the desktop started the remote-input session' "$STUDIO_LOG"; }

start_recorder() {  # start_recorder wev|xev NAME : a client that records its input, with the focus
    if [ "$1" = wev ]; then
        bg "$2" stdbuf -oL wev -f wl_keyboard:key -f wl_keyboard:enter -f wl_pointer:button \
            -f wl_pointer:motion -f wl_pointer:enter
        wait_for 20 grep -q 'wl_keyboard\] enter' "$RIG/$2.log" || { fail "$2: wev never got the keyboard focus"; return 1; }
    else
        bg "$2" stdbuf -oL xev -name "zs-$2" -geometry 500x400+600+150 -event keyboard -event mouse -event focus
        wait_for 20 grep -q '^FocusIn event' "$RIG/$2.log" || { fail "$2: xev never got the keyboard focus"; return 1; }
    fi
    sleep 0.5
    record point --client "$1" --log "$RIG/$2.log" --display "$HOSTX"
}

record() {  # record ARGS... : runs a recording.py check; its verdict lines go to the verdict file
    "$PYTHON" "$HELPERS/recording.py" "$@" | tee -a "$VERDICT"
    [ "${PIPESTATUS[0]}" -eq 0 ] || CASE_FAILED=true
}

studio_backend() { grep -E '\[Zentile Studio\] (input|injecting|the desktop|receiver)' "$STUDIO_LOG" | sed 's/^/      studio: /'; }

input_rounds() {  # input_rounds LABEL : the rounds into xev and wev, holding across unlink and stop
    local label=$1
    start_recorder xev xev || { CASE_FAILED=true; return; }
    record round --phone "$PHONE_FIFO" --log "$RIG/xev.log" --client xev --label "$label, X11 client"
    record hold --phone "$PHONE_FIFO" --log "$RIG/xev.log" --client xev --label "$label, X11 client" --then unlink
    exec 9>&-
    kill "$PID_xev" 2>/dev/null
    link_phone phone2 || { CASE_FAILED=true; return; }
    start_recorder wev wev || { CASE_FAILED=true; return; }
    record round --phone "$PHONE_FIFO" --log "$RIG/wev.log" --client wev --label "$label, Wayland client"
    record hold --phone "$PHONE_FIFO" --log "$RIG/wev.log" --client wev --label "$label, Wayland client" --then unlink
    exec 9>&-
    # linked again (the desktop must not ask again), then the studio stops while keys are down
    link_phone phone3 || { CASE_FAILED=true; return; }
    sleep 1
    record hold --phone "$PHONE_FIFO" --log "$RIG/wev.log" --client wev --label "$label, Wayland client" \
        --then stop --pid "$STUDIO_PID"
    exec 9>&-
}

end_case() {
    exec 9>&-
    stop_started
    if $CASE_FAILED; then
        FAILED=true
        say "   (the $1 logs: $RIG)"
        for log in "$RIG"/*.log; do
            echo "----- $log (last 40 lines)"; tail -n 40 "$log"
        done
    fi
}

case_kde() {
    begin_case kde
    { start_host_x && start_kwin && start_studio studio && link_phone phone1; } || { CASE_FAILED=true; end_case kde; return; }
    # KWin grants the session without a question
    if wait_for 30 portal_started; then pass "kde: the portal's remote-input session started after the phone linked"
    else fail "kde: the portal's remote-input session did not start"; CASE_FAILED=true; fi
    studio_backend | tee -a "$VERDICT"
    input_rounds kde
    end_case kde
}

# Where GNOME's "Remote desktop" dialog has its switch and its Share button on the 1280x800
# output (see shots/gnome-dialog-*.png if a mutter or GTK update moves them).
GNOME_TOGGLE="819 323"; GNOME_SHARE="843 272"
answer_gnome_dialog() {
    local attempt
    # the dialog opens when the portal's backend is asked to start the session
    wait_for 60 grep -q 'impl.portal.RemoteDesktop; member=Start' "$RIG/monitor.log" ||
        { fail "gnome: the portal never asked the desktop to start a session"; return 1; }
    # the switch "Allow remote interaction", then Share; a second try clicks Share alone (the
    # switch may be on already), a third both again
    for attempt in 1 2 3; do
        sleep 2
        host_shot "gnome-dialog-$attempt"
        [ $attempt != 2 ] && { host_click $GNOME_TOGGLE; sleep 0.5; }
        host_click $GNOME_SHARE
        wait_for 10 portal_started && return 0
    done
    host_shot gnome-dialog-unanswered
    return 1
}

case_gnome() {
    begin_case gnome
    { start_host_x && start_mutter && start_studio studio && link_phone phone1; } || { CASE_FAILED=true; end_case gnome; return; }
    if answer_gnome_dialog; then pass "gnome: Share clicked in the desktop's dialog; the remote-input session started"
    else fail "gnome: the remote-input session did not start"; CASE_FAILED=true; fi
    studio_backend | tee -a "$VERDICT"
    input_rounds gnome
    end_case gnome
}

case_weston() {
    begin_case weston
    { start_host_x && start_weston && start_studio studio && link_phone phone1; } || { CASE_FAILED=true; end_case weston; return; }
    sleep 3
    start_recorder xev xev || { CASE_FAILED=true; end_case weston; return; }
    # keys through XTest reach the X11 client; the studio must have said that it fell back
    record round --phone "$PHONE_FIFO" --log "$RIG/xev.log" --client xev --label "weston, X11 client through XTest"
    studio_backend | tee -a "$VERDICT"
    if grep -qE 'injecting input through xtest \(X11 programs only|now injecting through xtest' "$STUDIO_LOG"; then
        pass "weston: the studio fell back to XTest and said so (X11 programs only)"
    else
        fail "weston: the studio's log does not say that it fell back to XTest for X11 programs only"; CASE_FAILED=true
    fi
    grep -q 'the desktop started the remote-input session' "$STUDIO_LOG" &&
        { fail "weston: the studio claims a remote-input session the desktop cannot give"; CASE_FAILED=true; }
    end_case weston
}

case_kde_de() {
    if [ "$LAYOUT_ROUND" != on ]; then
        say "== kde-de"
        say "PENDING  kde-de: German-layout round through the portal (the studio has no character mode yet)"
        return
    fi
    begin_case kde-de
    export XKB_DEFAULT_LAYOUT=de
    mkdir -p "$XDG_CONFIG_HOME"
    printf '[Layout]\nLayoutList=de\nUse=true\n' > "$XDG_CONFIG_HOME/kxkbrc"
    { start_host_x && start_kwin && start_studio studio characters && link_phone phone1; } || { CASE_FAILED=true; end_case kde-de; return; }
    wait_for 30 portal_started || { fail "kde-de: the portal's remote-input session did not start"; CASE_FAILED=true; }
    studio_backend | tee -a "$VERDICT"
    start_recorder wev wev || { CASE_FAILED=true; end_case kde-de; return; }
    # characters that sit elsewhere, or behind AltGr, on a German keyboard
    record layout --phone "$PHONE_FIFO" --log "$RIG/wev.log" --label "kde-de, Wayland client" \
        --text 'Zoey-y @home: [x]/{y} "Quiz"' --key-at z=21 --key-at y=44 --key-at minus=53
    end_case kde-de
}

case_gnome_de() {
    if [ "$LAYOUT_ROUND" != on ]; then
        say "== gnome-de"
        say "PENDING  gnome-de: German-layout round through the portal (the studio has no character mode yet)"
        return
    fi
    begin_case gnome-de
    # nested mutter types with the keymap of the X server it runs on
    { start_host_x && DISPLAY=$HOSTX setxkbmap de && start_mutter && start_studio studio characters &&
        link_phone phone1; } || { CASE_FAILED=true; end_case gnome-de; return; }
    if answer_gnome_dialog; then pass "gnome-de: Share clicked in the desktop's dialog; the remote-input session started"
    else fail "gnome-de: the remote-input session did not start"; CASE_FAILED=true; end_case gnome-de; return; fi
    studio_backend | tee -a "$VERDICT"
    start_recorder wev wev || { CASE_FAILED=true; end_case gnome-de; return; }
    # Every character goes to mutter as the character itself, Shift and AltGr ones included
    record keysyms --phone "$PHONE_FIFO" --log "$RIG/monitor.log" --label "gnome-de, portal to mutter" \
        --text 'Hello, World! @Zentile #42 [x]/{y}'
    # and mutter types it on its German keymap. Nested mutter takes Shift levels off the
    # keysyms it is given through the host X server (the desktop's native backend keeps them),
    # so what the client receives is judged on characters without Shift: z and y, the minus and
    # the punctuation all sit elsewhere on a German keyboard than where a US keyboard has them.
    # (German: z on KEY_Y 21, y on KEY_Z 44, the minus on KEY_SLASH 53)
    record layout --phone "$PHONE_FIFO" --log "$RIG/wev.log" --label "gnome-de, Wayland client" \
        --text 'zoey-y, qu.iz' --key-at z=21 --key-at y=44 --key-at minus=53
    end_case gnome-de
}

measure_kde() {
    begin_case measure-kde
    { start_host_x && start_kwin && start_studio studio && link_phone phone1; } || { CASE_FAILED=true; end_case measure; return; }
    wait_for 30 portal_started || { fail "measure: the portal's remote-input session did not start"; CASE_FAILED=true; end_case measure; return; }
    "$PYTHON" "$HELPERS/key_latency.py" --display "$HOSTX" --keys "$MEASURE_KEYS" --log-dir "$RIG" \
        --client "$HELPERS/portal_client.py" | tee -a "$VERDICT"
    [ "${PIPESTATUS[0]}" -eq 0 ] || CASE_FAILED=true
    end_case measure
}

FAILED=false
START=$(date +%s)
if $MEASURE; then
    measure_kde
else
    for c in "${CASES[@]}"; do
        case "$c" in
            kde) case_kde ;;
            gnome) case_gnome ;;
            weston) case_weston ;;
            kde-de) case_kde_de ;;
            gnome-de) case_gnome_de ;;
        esac
    done
fi
echo
echo "== verdict ($(( $(date +%s) - START )) s; logs under $TOP)"
grep -E '^(PASS|FAIL|PENDING)' "$VERDICT"
if $FAILED || grep -q '^FAIL' "$VERDICT"; then
    echo "desktop check: FAILED"
    exit 1
fi
echo "desktop check: passed"
# a passing check leaves nothing behind (11 MB a run), unless asked to or measuring
if [ -z "${ZENTILE_DESKTOP_CHECK_KEEP:-}" ] && ! $MEASURE; then
    stop_started
    rm -rf "$TOP"
    echo "(its logs are removed; ZENTILE_DESKTOP_CHECK_KEEP=1 keeps them)"
fi
