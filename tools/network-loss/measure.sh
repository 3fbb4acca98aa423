#!/usr/bin/env bash
# Time from the phone's last datagram to the studio's release of the key it held, when the
# network path to the phone goes. Needs root and `ip`. The phone sends a report every 10 ms
# until it is cut off: its last datagram is the last one sent before the cut.
#   measure.sh <build dir> [rounds] [unwatched]
# "unwatched" runs the studio without its network watch: the figures of the heartbeat alone.
# The studio runs in namespace zt-studio (10.79.0.1), the phone in zt-phone (10.79.0.2),
# joined by a veth pair; no traffic leaves these namespaces. Cases:
#   veth-down       the studio's end is set down
#   carrier-lost    the phone's end is set down (the studio's end loses its carrier)
#   namespace-gone  the phone is frozen and its namespace destroyed (the veth pair goes)
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
rounds="${2:-5}"
mode="${3:-}"
probe="$build/tools/network-loss/network-loss-probe"
work="$(mktemp -d)"
trap 'cleanup; rm -rf "$work"' EXIT

cleanup() {
    [[ -n "${studio_pid:-}" ]] && kill "$studio_pid" 2>/dev/null || true
    [[ -n "${phone_pid:-}" ]] && kill -9 "$phone_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    ip netns del zt-phone 2>/dev/null || true
    ip netns del zt-studio 2>/dev/null || true
    studio_pid="" phone_pid=""
}

wait_for() { # file pattern [seconds, 10 by default]
    for _ in $(seq $(( ${3:-10} * 20 ))); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
    echo "timed out waiting for '$2' in $1" >&2; cat "$1" >&2; return 1
}

round() { # case
    cleanup
    ip netns add zt-studio
    ip netns add zt-phone
    ip -n zt-studio link set lo up
    ip -n zt-phone link set lo up
    ip -n zt-studio link add zt-s type veth peer name zt-p netns zt-phone
    ip -n zt-studio addr add 10.79.0.1/24 dev zt-s
    ip -n zt-phone addr add 10.79.0.2/24 dev zt-p
    ip -n zt-studio link set zt-s up
    ip -n zt-phone link set zt-p up
    mkdir -p "$work/secret"
    : >"$work/studio.log"; : >"$work/phone.log"
    QT_QPA_PLATFORM=offscreen ip netns exec zt-studio "$probe" studio 10.79.0.1 "$work/secret" $mode >"$work/studio.log" 2>"$work/studio.err" &
    studio_pid=$!
    wait_for "$work/studio.log" '^listening'
    ip netns exec zt-phone "$probe" phone 10.79.0.1 "$work/secret/link_secret" >"$work/phone.log" 2>"$work/phone.err" &
    phone_pid=$!
    wait_for "$work/studio.log" '^press'
    # Long enough after the set-up that the kernel reports link changes without its
    # rate-limit delay (up to 1 s after the previous change), as on a link that has run a while.
    sleep 2
    local cut
    cut=$("$probe" now | cut -d' ' -f2)
    case "$1" in
        veth-down) ip -n zt-studio link set zt-s down ;;
        carrier-lost) ip -n zt-phone link set zt-p down ;;
        namespace-gone)
            kill -STOP "$phone_pid"
            cut=$("$probe" now | cut -d' ' -f2)
            # Its address goes first, so that the reset of its link cannot get out when it dies.
            ip -n zt-phone addr flush dev zt-p
            kill -9 "$phone_pid"; wait "$phone_pid" 2>/dev/null || true; phone_pid=""
            ip netns del zt-phone ;;
    esac
    wait_for "$work/studio.log" '^release' 30
    local sent release
    sent=$(awk -v cut="$cut" '$1 == "sent" && $2 <= cut { last = $2 } END { print last }' "$work/phone.log")
    release=$(grep '^release' "$work/studio.log" | head -1 | cut -d' ' -f2)
    echo "$1 $(( (release - sent) / 1000 )) $(( (release - cut) / 1000 ))"
}

for c in veth-down carrier-lost namespace-gone; do
    for _ in $(seq "$rounds"); do
        round "$c"
    done
done | awk '{ v[$1] = v[$1] " " $2; w[$1] = w[$1] " " $3; n[$1]++; s[$1] += $2; if (!($1 in mx) || $2 > mx[$1]) mx[$1] = $2 }
            END { for (c in v) printf "%-15s last datagram -> release, ms:%s (mean %.1f, max %d); cut -> release, ms:%s\n", c, v[c], s[c] / n[c], mx[c], w[c] }'
