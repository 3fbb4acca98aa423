#!/usr/bin/python3
"""Drives the simulated phone and judges what a recording client received.

The desktop check starts a real compositor, the studio, the phone simulator (reading its
commands from a FIFO) and a client that records its input: wev (a native Wayland client) or
xev (an X11 client). This program writes the phone's commands and reads the recording:

  recording.py round  --phone FIFO --log LOG --client wev|xev --label LABEL
      types text with capitals and Shift symbols, a Ctrl shortcut, a click and a drag, and
      checks that every key and button arrived complete and in the order sent.
  recording.py hold   --phone FIFO --log LOG --client wev|xev --label LABEL --then unlink|stop [--pid PID]
      holds Shift+L and the left button, then unlinks the phone (or stops the studio with
      SIGTERM and waits for it to exit), and checks that everything was released and that
      nothing arrives afterwards (no auto-repeat).
  recording.py layout --phone FIFO --log LOG --label LABEL --text TEXT [--key-at SYM=CODE]...
      types TEXT and checks that the Wayland client received exactly those characters, for
      a desktop whose own layout is not US; each --key-at checks that SYM came from the key
      with that Linux code (where the desktop's layout has it).
  recording.py keysyms --phone FIFO --log MONITOR --label LABEL --text TEXT
      types TEXT and checks, in the session bus's monitor log, the characters the desktop's
      compositor was asked to type for the studio (GNOME: the portal's calls to mutter's
      RemoteDesktop session): each character once, pressed then released, in order, and
      every key the studio pressed around them released again.
  recording.py point  --log LOG --client wev|xev --display HOST
      moves the pointer of the host X server (the compositor's "mouse") until the recording
      client reports that the pointer entered its window.

Every check prints one line starting with PASS or FAIL; the exit status is 1 if any failed.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import time

# US layout: character -> (Linux key code, Shift)
_LETTERS = dict(zip("abcdefghijklmnopqrstuvwxyz",
                    [30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17,
                     45, 21, 44]))
US = {c: (k, False) for c, k in _LETTERS.items()}
US.update({c.upper(): (k, True) for c, k in _LETTERS.items()})
US.update({d: (k, False) for d, k in zip("1234567890", range(2, 12))})
US.update({s: (k, True) for s, k in zip("!@#$%^&*()", range(2, 12))})
US.update({" ": (57, False), "-": (12, False), "_": (12, True), "=": (13, False), "+": (13, True),
           ",": (51, False), "<": (51, True), ".": (52, False), ">": (52, True), "/": (53, False),
           "?": (53, True), ";": (39, False), ":": (39, True), "'": (40, False), '"': (40, True),
           "[": (26, False), "{": (26, True), "]": (27, False), "}": (27, True), "\\": (43, False),
           "|": (43, True), "`": (41, False), "~": (41, True)})
# keysym names the clients print for the characters above
SYM = {c: c for c in "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}
SYM.update({"!": "exclam", "@": "at", "#": "numbersign", "$": "dollar", "%": "percent", "^": "asciicircum",
            "&": "ampersand", "*": "asterisk", "(": "parenleft", ")": "parenright", " ": "space",
            "-": "minus", "_": "underscore", "=": "equal", "+": "plus", ",": "comma", "<": "less",
            ".": "period", ">": "greater", "/": "slash", "?": "question", ";": "semicolon", ":": "colon",
            "'": "apostrophe", '"': "quotedbl", "[": "bracketleft", "{": "braceleft", "]": "bracketright",
            "}": "braceright", "\\": "backslash", "|": "bar", "`": "grave", "~": "asciitilde"})

KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_Z, KEY_L = 29, 42, 44, 38
BTN_LEFT = 0x110
TEXT = 'Hello, World! @Zentile #42 (OK)? "Yes": 100%'

failures = 0


def verdict(ok, label, detail):
    global failures
    if not ok:
        failures += 1
    print(f"{'PASS' if ok else 'FAIL'}  {label}: {detail}", flush=True)


class Phone:
    """The phone simulator's command FIFO."""

    def __init__(self, path):
        self.fifo = open(path, "w", buffering=1)

    def send(self, *commands, pause=0.0):
        for command in commands:
            self.fifo.write(command + "\n")
            self.fifo.flush()
            if pause:
                time.sleep(pause)


# ---- reading the recordings -------------------------------------------------------------
# One event: (kind, code, state, extra); kind "key" (code: Linux key code), "button" (code:
# Linux BTN_* code) or "motion"; state "P" or "R"; extra the keysym name (keys) or the
# client's timestamp (xev, used to tell X auto-repeat apart).

_WEV_KEY = re.compile(r"wl_keyboard\] key: .*key: (\d+); state: (\d)")
_WEV_SYM = re.compile(r"sym: (\S+)")
_WEV_BUTTON = re.compile(r"wl_pointer\] button: .*button: (\d+) .*state: (\d)")
_WEV_MOTION = re.compile(r"wl_pointer\] motion:")
_X_EVENT = re.compile(r"^(KeyPress|KeyRelease|ButtonPress|ButtonRelease|MotionNotify|EnterNotify) event")
_X_TIME = re.compile(r"time (\d+)")
_X_KEY = re.compile(r"keycode (\d+) \(keysym 0x[0-9a-f]+, (\S+?)\)")
_X_BUTTON = re.compile(r"button (\d+),")
# X core buttons 1, 2, 3 are left, middle, right
_X_BUTTON_CODE = {1: 0x110, 2: 0x112, 3: 0x111, 8: 0x113, 9: 0x114}


def read_from(path, offset):
    try:
        with open(path, "rb") as f:
            f.seek(offset)
            return f.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return ""


def size_of(path):
    try:
        return os.path.getsize(path)
    except FileNotFoundError:
        return 0


def parse_wev(text):
    events, pending_key = [], None
    for line in text.splitlines():
        m = _WEV_KEY.search(line)
        if m:
            # wev prints the XKB key code, which is the Linux code + 8
            pending_key = ["key", int(m.group(1)) - 8, "P" if m.group(2) == "1" else "R", ""]
            events.append(pending_key)
            continue
        m = _WEV_SYM.search(line)
        if m and pending_key is not None:
            pending_key[3] = m.group(1)
            pending_key = None
            continue
        m = _WEV_BUTTON.search(line)
        if m:
            events.append(["button", int(m.group(1)), "P" if m.group(2) == "1" else "R", ""])
        elif _WEV_MOTION.search(line):
            events.append(["motion", 0, "", ""])
    return [tuple(e) for e in events]


def parse_xev(text):
    events, current = [], None
    for line in text.splitlines():
        m = _X_EVENT.match(line)
        if m:
            current = m.group(1)
            continue
        if current is None:
            continue
        t = _X_TIME.search(line)
        if t and current in ("KeyPress", "KeyRelease", "ButtonPress", "ButtonRelease", "MotionNotify"):
            stamp = t.group(1)
            if current == "MotionNotify":
                events.append(("motion", 0, "", stamp))
                current = None
            else:
                pending_stamp = stamp
                continue
        k = _X_KEY.search(line)
        if k and current in ("KeyPress", "KeyRelease"):
            events.append(("key", int(k.group(1)) - 8, "P" if current == "KeyPress" else "R",
                           k.group(2) + "@" + pending_stamp))
            current = None
            continue
        b = _X_BUTTON.search(line)
        if b and current in ("ButtonPress", "ButtonRelease"):
            code = _X_BUTTON_CODE.get(int(b.group(1)), 1000 + int(b.group(1)))
            events.append(("button", code, "P" if current == "ButtonPress" else "R", pending_stamp))
            current = None
    return events


def parse(client, text):
    return parse_wev(text) if client == "wev" else parse_xev(text)


def x_time(event):
    return int(event[3].split("@")[-1])


def without_x_repeats(events):
    """X auto-repeat shows as a release and a press of the same key at the same server time,
    once the key has been down for the repeat delay (a fast "ll" can also share a time stamp,
    but its key went down just before). Those pairs are taken out and counted."""
    out, repeats, i, down_since = [], 0, 0, {}
    while i < len(events):
        e = events[i]
        if e[0] == "key" and e[2] == "P":
            down_since[e[1]] = x_time(e)
        if (e[0] == "key" and e[2] == "R" and i + 1 < len(events) and events[i + 1][0] == "key"
                and events[i + 1][1] == e[1] and events[i + 1][2] == "P" and x_time(e) == x_time(events[i + 1])
                and x_time(e) - down_since.get(e[1], x_time(e)) >= 300):
            repeats += 1
            i += 2
            continue
        out.append(e)
        i += 1
    return out, repeats


def sym_of(event):
    return event[3].split("@")[0]


def still_held(events):
    held = {}
    for kind, code, state, _ in events:
        if kind in ("key", "button"):
            held[(kind, code)] = state == "P"
    return sorted(f"{kind} {code}" for (kind, code), down in held.items() if down)


def wait_for_events(client, log, offset, want, idle=3.0, limit=45.0):
    """Waits until `want` key and button events arrived after offset, then until the log has
    been quiet for `idle` seconds (so that extra events are seen too), at most `limit` s."""
    start = time.monotonic()
    last_size, last_change = -1, time.monotonic()
    while time.monotonic() - start < limit:
        size = size_of(log)
        if size != last_size:
            last_size, last_change = size, time.monotonic()
        events = [e for e in parse(client, read_from(log, offset)) if e[0] != "motion"]
        if len(events) >= want and time.monotonic() - last_change >= idle:
            break
        time.sleep(0.1)
    return parse(client, read_from(log, offset))


def describe(seq):
    return " ".join(f"{'k' if k == 'key' else 'b'}{c}{s}" for k, c, s, *_ in seq)


# ---- the checks -------------------------------------------------------------------------

def expected_text(text):
    seq = []
    for ch in text:
        code, shift = US[ch]
        if shift:
            seq.append(("key", KEY_LEFTSHIFT, "P"))
        seq += [("key", code, "P"), ("key", code, "R")]
        if shift:
            seq.append(("key", KEY_LEFTSHIFT, "R"))
    return seq


def compare(label, want, got_events):
    got = [(k, c, s) for k, c, s, *_ in got_events if k != "motion"]
    if got == want:
        verdict(True, label, f"{len(want)} key and button events, complete and in order")
        return True
    n = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
    verdict(False, label, f"received {len(got)} of {len(want)} events; first difference at event {n}: "
                          f"expected [{describe(want[n:n + 6])}] got [{describe(got[n:n + 6])}]")
    print(f"      expected: {describe(want)}\n      received: {describe(got)}")
    return False


def do_round(args):
    phone = Phone(args.phone)
    offset = size_of(args.log)
    want = expected_text(TEXT)
    # a Ctrl shortcut: Ctrl+Z held in one report, released in the next
    want += [("key", KEY_LEFTCTRL, "P"), ("key", KEY_Z, "P"), ("key", KEY_Z, "R"), ("key", KEY_LEFTCTRL, "R")]
    # a click, then a drag: the button held across pointer motion
    want += [("button", BTN_LEFT, "P"), ("button", BTN_LEFT, "R"), ("button", BTN_LEFT, "P"),
             ("button", BTN_LEFT, "R")]
    phone.send("type " + TEXT, "keys 0x01 0x1D", "keys 0", "click 1", "button 1 down")
    phone.send(*["move 4 3"] * 6, "button 1 up")
    events = wait_for_events(args.client, args.log, offset, len(want))
    repeats = 0
    if args.client == "xev":
        events, repeats = without_x_repeats(events)
    ok = compare(f"{args.label}: keys, shortcut, click and drag", want, events)
    if ok:
        syms = [sym_of(e) for e in events if e[0] == "key" and e[2] == "P" and e[1] != KEY_LEFTSHIFT]
        typed = syms[:len(TEXT)]
        want_syms = [SYM[c] for c in TEXT]
        verdict(typed == want_syms, f"{args.label}: characters of the text",
                "as typed" if typed == want_syms else f"received {' '.join(typed)}")
        verdict(syms[len(TEXT):len(TEXT) + 2] in (["Control_L", "z"], ["Control_L", "Z"]),
                f"{args.label}: Ctrl shortcut", " ".join(syms[len(TEXT):len(TEXT) + 2]))
    # the drag: motion between the second press and release of the button
    buttons = [i for i, e in enumerate(events) if e[0] == "button"]
    if len(buttons) >= 4:
        moved = sum(1 for e in events[buttons[2]:buttons[3]] if e[0] == "motion")
        verdict(moved > 0, f"{args.label}: drag", f"{moved} motion events while the button was held")
    else:
        verdict(False, f"{args.label}: drag", f"only {len(buttons)} button events arrived")
    held = still_held(parse(args.client, read_from(args.log, offset)))
    verdict(not held, f"{args.label}: nothing held after the round", "none" if not held else " ".join(held))
    if repeats:
        print(f"      ({repeats} X auto-repeat pairs while a key was down, left out of the comparison)")


def do_hold(args):
    phone = Phone(args.phone)
    offset = size_of(args.log)
    phone.send("keys 0x02 0x0F", "button 1 down")
    events = wait_for_events(args.client, args.log, offset, 3, idle=0.5, limit=20)
    presses = [(k, c) for k, c, s, *_ in events if s == "P"]
    if not {("key", KEY_LEFTSHIFT), ("key", KEY_L), ("button", BTN_LEFT)} <= set(presses):
        verdict(False, f"{args.label}: Shift+L and the left button held", f"received [{describe(events)}]")
    if args.then == "unlink":
        phone.send("unlink")
        what = "the phone unlinked"
    else:
        os.kill(args.pid, signal.SIGTERM)
        end = time.monotonic() + 20
        while time.monotonic() < end and os.path.exists(f"/proc/{args.pid}") and not _zombie(args.pid):
            time.sleep(0.1)
        gone = not os.path.exists(f"/proc/{args.pid}") or _zombie(args.pid)
        verdict(gone, f"{args.label}: the studio stopped on SIGTERM", "exited" if gone else "still running after 20 s")
        what = "the studio stopped"
    # releases may take a moment; then a quiet period in which nothing may arrive. Held
    # counts over the whole recording: a key left down by an earlier round is still down.
    end = time.monotonic() + 15
    while time.monotonic() < end and still_held(parse(args.client, read_from(args.log, 0))):
        time.sleep(0.1)
    settled = size_of(args.log)
    time.sleep(3)
    held = still_held(parse(args.client, read_from(args.log, 0)))
    verdict(not held, f"{args.label}: nothing held once {what}", "all released" if not held else " ".join(held))
    later = [e for e in parse(args.client, read_from(args.log, settled)) if e[0] != "motion" and e[2] == "P"]
    verdict(not later, f"{args.label}: no input after {what} (no auto-repeat)",
            "none in 3 s" if not later else f"{len(later)} presses: {describe(later[:10])}")


def _zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[1].startswith("Z")
    except OSError:
        return True


def do_layout(args):
    phone = Phone(args.phone)
    offset = size_of(args.log)
    phone.send("type " + args.text)
    shifted = sum(1 for c in args.text if US[c][1])
    events = wait_for_events("wev", args.log, offset, 2 * len(args.text) + 2 * shifted, limit=30)
    syms = [sym_of(e) for e in events if e[0] == "key" and e[2] == "P"
            and sym_of(e) not in ("Shift_L", "Shift_R", "ISO_Level3_Shift", "Control_L", "Alt_R")]
    want = [SYM[c] for c in args.text]
    verdict(syms == want, f"{args.label}: characters on the desktop's layout",
            "as typed" if syms == want else f"expected {' '.join(want)}, received {' '.join(syms)}")
    # Keys that sit elsewhere on the desktop's layout than on a US keyboard prove that the
    # desktop typed on its own layout: SYM=CODE, the Linux key code SYM must come from.
    for expectation in args.key_at:
        sym, code = expectation.split("=")
        codes = sorted({e[1] for e in events if e[0] == "key" and e[2] == "P" and sym_of(e) == sym})
        verdict(codes == [int(code)], f"{args.label}: {sym} typed on the layout's key {code}",
                "yes" if codes == [int(code)] else f"from keys {codes or 'none'}")
    held = still_held(events)
    verdict(not held, f"{args.label}: nothing held", "none" if not held else " ".join(held))


_BUS_CALL = re.compile(r"^method call .*interface=org\.gnome\.Mutter\.RemoteDesktop\.Session; "
                       r"member=(NotifyKeyboardKeysym|NotifyKeyboardKeycode)$")
_BUS_ARG = re.compile(r"^\s+(uint32|boolean) (\S+)$")


def parse_mutter_keys(text):
    """The key calls mutter's RemoteDesktop session received: (member, value, pressed)."""
    calls, current = [], None
    for line in text.splitlines():
        m = _BUS_CALL.match(line)
        if m:
            current = [m.group(1)]
            calls.append(current)
            continue
        if line.startswith(("method call", "method return", "signal", "error")):
            current = None
            continue
        m = _BUS_ARG.match(line)
        if m and current is not None and len(current) < 3:
            current.append(int(m.group(2)) if m.group(1) == "uint32" else m.group(2) == "true")
    return [tuple(c) for c in calls if len(c) == 3]


def do_keysyms(args):
    phone = Phone(args.phone)
    offset = size_of(args.log)
    phone.send("type " + args.text)
    want = []
    for ch in args.text:
        want += [(ord(ch), True), (ord(ch), False)]
    start, calls = time.monotonic(), []
    while time.monotonic() - start < 30:
        calls = parse_mutter_keys(read_from(args.log, offset))
        if sum(1 for c in calls if c[0] == "NotifyKeyboardKeysym") >= len(want):
            time.sleep(1.0)  # anything after the last character is seen too
            calls = parse_mutter_keys(read_from(args.log, offset))
            break
        time.sleep(0.1)
    got = [(value, pressed) for member, value, pressed in calls if member == "NotifyKeyboardKeysym"]
    ok = got == want
    detail = f"{len(want) // 2} characters as keysyms, each pressed and released, in order"
    if not ok:
        n = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
        detail = (f"received {len(got)} of {len(want)} keysym calls; first difference at call {n}: "
                  f"expected {want[n:n + 4]} got {got[n:n + 4]}")
    verdict(ok, f"{args.label}: the compositor was asked for the characters", detail)
    down = {}
    for member, value, pressed in calls:
        down[(member, value)] = pressed
    held = sorted(f"{'keysym' if m == 'NotifyKeyboardKeysym' else 'keycode'} {v}" for (m, v), d in down.items() if d)
    verdict(not held, f"{args.label}: nothing held at the compositor", "none" if not held else " ".join(held))


def do_point(args):
    """Sweeps the host pointer over the compositor's output until the client sees it."""
    # an enter, or motion inside the window (the pointer may have been there already)
    entered = re.compile(r"wl_pointer\] (enter|motion)" if args.client == "wev" else r"^(EnterNotify|MotionNotify) event",
                         re.M)
    offset = size_of(args.log)
    env = dict(os.environ, DISPLAY=args.display)
    for y in range(150, 800, 100):
        for x in range(100, 1280, 120):
            subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env, check=False)
            time.sleep(0.25)
            if entered.search(read_from(args.log, offset)):
                # a little further in, so that small motions stay inside the window
                subprocess.run(["xdotool", "mousemove", str(x + 60), str(y + 40)], env=env, check=False)
                time.sleep(0.3)
                print(f"pointer over the {args.client} window at {x + 60},{y + 40}")
                return
    verdict(False, f"pointer over the {args.client} window", "the client never saw the pointer enter")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["round", "hold", "layout", "keysyms", "point"])
    parser.add_argument("--phone")
    parser.add_argument("--log", required=True)
    parser.add_argument("--client", choices=["wev", "xev"], default="wev")
    parser.add_argument("--label", default="")
    parser.add_argument("--then", choices=["unlink", "stop"], default="unlink")
    parser.add_argument("--pid", type=int, default=0)
    parser.add_argument("--text", default="")
    parser.add_argument("--display", default="")
    parser.add_argument("--key-at", action="append", default=[], metavar="SYM=CODE")
    args = parser.parse_args()
    {"round": do_round, "hold": do_hold, "layout": do_layout, "keysyms": do_keysyms,
     "point": do_point}[args.command](args)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
