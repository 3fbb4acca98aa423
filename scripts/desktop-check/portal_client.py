#!/usr/bin/python3
"""A minimal remote-input client for comparison with the studio (not part of the studio).

  portal_client.py PORT

Opens a keyboard session through the desktop portal (CreateSession, SelectDevices, Start),
then receives keyboard datagrams in the phone's format on 127.0.0.1:PORT (type byte 1, the
modifier byte, a reserved byte, six usages) into a queue and turns each into
NotifyKeyboardKeycode calls, waiting for each call's reply before it makes the next. Prints "ready" once the session has
started. Only letters and the modifiers are mapped: that is all the measurement sends.
"""
import queue
import socket
import sys
import threading

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

DEST, PATH = "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.RemoteDesktop"
# keyboard usages 4..29 (a..z) -> Linux key codes; modifier bit n -> usage 0xE0 + n
LETTERS = [30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44]
MODIFIERS = [29, 42, 56, 125, 97, 54, 100, 126]


def request(bus, method, args, token):
    sender = bus.get_unique_name()[1:].replace(".", "_")
    path = f"/org/freedesktop/portal/desktop/request/{sender}/{token}"
    loop, out = GLib.MainLoop(), {}

    def on_response(_c, _s, _p, _i, _sig, params):
        out["r"] = params.unpack()
        loop.quit()
    sub = bus.signal_subscribe(DEST, "org.freedesktop.portal.Request", "Response", path, None, 0, on_response)
    bus.call_sync(DEST, PATH, IFACE, method, args, None, 0, -1, None)
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()
    bus.signal_unsubscribe(sub)
    return out.get("r", (99, {}))


def codes_of(report):
    modifiers, usages = report[1], report[3:9]
    held = [MODIFIERS[bit] for bit in range(8) if modifiers & (1 << bit)]
    held += [LETTERS[u - 4] for u in usages if 4 <= u <= 29]
    return held


def main():
    port = int(sys.argv[1])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    _, res = request(bus, "CreateSession", GLib.Variant("(a{sv})", ({
        "handle_token": GLib.Variant("s", "c1"), "session_handle_token": GLib.Variant("s", "c2")},)), "c1")
    session = res["session_handle"]
    request(bus, "SelectDevices", GLib.Variant("(oa{sv})", (session, {
        "handle_token": GLib.Variant("s", "c3"), "types": GLib.Variant("u", 1)})), "c3")
    code, _ = request(bus, "Start", GLib.Variant("(osa{sv})", (session, "", {
        "handle_token": GLib.Variant("s", "c4")})), "c4")
    if code != 0:
        print(f"the portal refused the session ({code})", flush=True)
        sys.exit(1)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    # the socket is drained as datagrams come (as the studio does), so that the kernel's
    # receive buffer never overflows while a call waits for its reply
    reports = queue.SimpleQueue()

    def drain():
        while True:
            reports.put(sock.recv(64))
    threading.Thread(target=drain, daemon=True).start()
    print("ready", flush=True)
    held = []
    while True:
        report = reports.get()
        if len(report) < 9 or report[0] != 1:
            continue
        wanted = codes_of(report)
        changes = [(c, 0) for c in held if c not in wanted] + [(c, 1) for c in wanted if c not in held]
        held = wanted
        for keycode, state in changes:
            bus.call_sync(DEST, PATH, IFACE, "NotifyKeyboardKeycode",
                          GLib.Variant("(oa{sv}iu)", (session, {}, keycode, state)), None, 0, -1, None)


if __name__ == "__main__":
    main()
