#!/usr/bin/python3
"""Key timing on a real desktop: the studio against a minimal portal client.

Run by desktop-check.sh --measure once the studio is linked and its portal session started.
A native Wayland client (wev) has the keyboard focus; its output is read as it comes, each
line stamped on arrival. Keyboard datagrams in the phone's format go to the studio's receiver
(UDP 47820, from 127.0.0.1 as the linked phone) and to portal_client.py (UDP 47830), which
waits for each D-Bus reply. The two are measured alternately:

  latency   one key at a time: datagram sent -> key press seen by wev (p50, p90, max)
  rate      a text sent at a given rate: in order?, and the keys per second that arrived
  text      1,000 characters sent at 2,000 keys/s: in order?, time to the last key's release

Prints one "MEASURE" line per figure, and PASS/FAIL for the goals: the 1,000-character text
in order in under 2 s, the studio's latency within 1.2x of the client's.
"""
import argparse
import os
import random
import socket
import statistics
import subprocess
import sys
import threading
import time

LETTERS = "abcdefghijklmnopqrstuvwxyz"
CODES = dict(zip(LETTERS, [30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47,
                           17, 45, 21, 44]))
STUDIO = ("127.0.0.1", 47820)
CLIENT = ("127.0.0.1", 47830)


def report(letter=None):
    data = bytearray(9)
    data[0] = 1
    if letter:
        data[3] = 4 + LETTERS.index(letter)
    return bytes(data)


class Recorder:
    """wev's key events as (arrival time, "P"/"R", Linux key code)."""

    def __init__(self, log_path):
        self.events, self.lock = [], threading.Condition()
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen(["stdbuf", "-oL", "wev", "-f", "wl_keyboard:key", "-f", "wl_keyboard:enter"],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.focused = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            now = time.monotonic()
            self.log.write(line)
            if "wl_keyboard] enter" in line:
                self.focused.set()
            elif "wl_keyboard] key:" in line:
                fields = line.split("key: ")[-1]
                code = int(fields.split(";")[0]) - 8
                with self.lock:
                    self.events.append((now, "P" if "state: 1" in line else "R", code))
                    self.lock.notify_all()

    def count(self):
        with self.lock:
            return len(self.events)

    def wait_count(self, n, timeout):
        end = time.monotonic() + timeout
        with self.lock:
            while len(self.events) < n:
                left = end - time.monotonic()
                if left <= 0:
                    return False
                self.lock.wait(left)
            return True

    def since(self, index):
        with self.lock:
            return list(self.events[index:])

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)


def send_paced(sock, target, datagrams, per_second):
    """Sends the datagrams at per_second (0: as fast as possible); returns the first send time."""
    start = time.monotonic()
    for i, d in enumerate(datagrams):
        if per_second:
            due = start + i / per_second
            delay = due - time.monotonic()
            if delay > 0.0005:
                time.sleep(delay)
        sock.sendto(d, target)
    return start


def latency(rec, sock, target, keys):
    samples = []
    for i in range(keys):
        letter = LETTERS[i % 26]
        base = rec.count()
        t0 = time.monotonic()
        sock.sendto(report(letter), target)
        if not rec.wait_count(base + 1, 5):
            return None
        t1 = rec.since(base)[0][0]
        sock.sendto(report(), target)
        rec.wait_count(base + 2, 5)
        samples.append((t1 - t0) * 1000)
        time.sleep(0.01)
    samples.sort()
    return samples


def burst(rec, sock, target, text, keys_per_second):
    """Types text (press and release per letter) at keys_per_second (0: at once).
    Returns (in order, seconds from the first datagram to the last release, events received)."""
    base = rec.count()
    datagrams = [d for c in text for d in (report(c), report())]
    start = send_paced(sock, target, datagrams, 2 * keys_per_second)
    want = [(s, CODES[c]) for c in text for s in ("P", "R")]
    rec.wait_count(base + len(want), 30)
    time.sleep(0.5)  # anything extra arrives too
    got = rec.since(base)
    in_order = [(s, c) for _, s, c in got] == want
    end = got[len(want) - 1][0] if len(got) >= len(want) else time.monotonic()
    return in_order, end - start, len(got), len(want)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--display", required=True)
    parser.add_argument("--keys", type=int, default=200)
    parser.add_argument("--log-dir", required=True)
    parser.add_argument("--client", required=True)
    args = parser.parse_args()

    client_log = open(os.path.join(args.log_dir, "portal-client.log"), "w")
    client = subprocess.Popen([sys.executable, args.client, str(CLIENT[1])], stdout=subprocess.PIPE,
                              stderr=client_log, text=True)
    line = client.stdout.readline().strip()
    if line != "ready":
        print(f"FAIL  measure: the minimal portal client did not start ({line})")
        sys.exit(1)
    print(f"MEASURE  machine load (1, 5, 15 min): {' '.join(f'{v:.2f}' for v in os.getloadavg())} on "
          f"{os.cpu_count()} CPUs", flush=True)
    rec = Recorder(os.path.join(args.log_dir, "wev-measure.log"))
    if not rec.focused.wait(20):
        print("FAIL  measure: wev never got the keyboard focus")
        sys.exit(1)
    time.sleep(1)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    failed = False
    names = {STUDIO: "studio", CLIENT: "waiting client"}

    lat = {}
    for target in (STUDIO, CLIENT, STUDIO, CLIENT):  # interleaved, two halves each
        samples = latency(rec, sock, target, args.keys // 2)
        if samples is None:
            print(f"FAIL  measure: a key from the {names[target]} never arrived")
            sys.exit(1)
        lat.setdefault(target, []).extend(samples)
    for target in (STUDIO, CLIENT):
        s = sorted(lat[target])
        print(f"MEASURE  latency datagram -> Wayland client, {names[target]:14}: p50 {statistics.median(s):.2f} ms, "
              f"p90 {s[int(len(s) * 0.9)]:.2f} ms, max {s[-1]:.2f} ms ({len(s)} keys)", flush=True)
    ratio = statistics.median(lat[STUDIO]) / statistics.median(lat[CLIENT])
    ok = ratio <= 1.2
    failed |= not ok
    print(f"{'PASS' if ok else 'FAIL'}  measure: studio latency p50 is {ratio:.2f}x the waiting client's (goal 1.2x)")

    rng = random.Random(7)
    text = "".join(rng.choice(LETTERS) for _ in range(300))
    best = {}
    for rate in (100, 250, 500, 1000, 2000, 0):
        for target in (STUDIO, CLIENT):
            in_order, seconds, got, want = burst(rec, sock, target, text, rate)
            achieved = len(text) / seconds
            label = f"{rate} keys/s" if rate else "at once"
            arrived = f"{achieved:.0f} keys/s arrived" if got >= want else "incomplete"
            print(f"MEASURE  rate, {names[target]:14}: sent {label:>11}: {'in order' if in_order else 'WRONG   '} "
                  f"{got}/{want} events, {arrived}", flush=True)
            if in_order:
                best[target] = max(best.get(target, 0), achieved)
            time.sleep(0.5)
    for target in (STUDIO, CLIENT):
        print(f"MEASURE  in-order key rate, {names[target]:14}: {best.get(target, 0):.0f} keys/s")

    # the phone sends a text block as fast as it can; 2,000 keys/s here, so that the kernel's
    # receive buffer is not what is measured
    text = "".join(rng.choice(LETTERS) for _ in range(1000))
    for target in (STUDIO, CLIENT):
        in_order, seconds, got, want = burst(rec, sock, target, text, 2000)
        print(f"MEASURE  1,000 characters, {names[target]:14}: {'in order' if in_order else 'WRONG'}, {got}/{want} "
              f"events, last key up after {seconds:.2f} s", flush=True)
        if target == STUDIO:
            ok = in_order and seconds < 2.0
            failed |= not ok
            print(f"{'PASS' if ok else 'FAIL'}  measure: 1,000 characters through the studio in order in under 2 s")
    rec.close()
    client.terminate()
    client.wait(5)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
