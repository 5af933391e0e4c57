"""Whole-program key latency: the editor in a pseudo-terminal, one key at a time.

Measures, for a motion key at the end of a 1 GB file (median of 1,000 keys), and for a key
that scrolls the window by one line in the middle of 100 MB of varied lines at 200x60:
- editor side: from the key's bytes read from the terminal to the return of the write of its
  frame, as the editor's terminal layer logs them (KORVEL_TERM_LOG); the target is judged on
  this figure;
- round trip: from sending the key here to reading the last byte of its frame here, which adds
  Python and the pseudo-terminal;
- the bytes written per key, the editor's CPU time per key, and its CPU while it waits.
Targets for the motion: under 0.2 ms per key, under 56 bytes per key, no CPU while idle.

Reusable: `PtyEditor` starts the editor on a pseudo-terminal of a given size and
`measure_keys(editor, keys)` sends each key and times the frame it causes, e.g. for a
typing benchmark:

    from keys_bench import PtyEditor, measure_keys, report
    with PtyEditor([path], latency_log=True) as ed:
        ed.wait_frame()
        report("typing", measure_keys(ed, [b"u", b"u"] + [b"x"] * 1000))
"""

import fcntl
import os
import select
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KORVEL_BIN = os.environ.get("KORVEL_BIN",
                            os.path.join(HERE, "..", "build", "release", "app", "korvel"))
BENCH_DIR = os.environ.get("KORVEL_BENCH_DIR", "/tmp/korvel-bench")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class PtyEditor:
    """The editor on the slave side of a fresh pseudo-terminal; we hold the master."""

    def __init__(self, args, cols=100, rows=40, term="xterm-256color", lang="C.UTF-8",
                 binary=None, latency_log=False):
        binary = binary or KORVEL_BIN
        self.log_path = None
        if latency_log:
            fd, self.log_path = tempfile.mkstemp(prefix="korvel-term-log-", suffix=".txt")
            os.close(fd)
        master, slave = os.openpty()
        # The size is fixed before the child starts, so its first measurement sees it.
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": term, "LANG": lang,
               "HOME": os.environ.get("HOME", "/tmp")}
        if self.log_path:
            env["KORVEL_TERM_LOG"] = self.log_path
        self.started = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                if slave > 2:
                    os.close(slave)
                os.execve(binary, [binary] + list(args), env)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid, self.fd = pid, master
        self.exit_status = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def read_burst(self, gap, timeout=60.0):
        """Reads until no byte has come for `gap` seconds after the first one.
        Returns (bytes, time of the first byte, time of the last byte)."""
        data = bytearray()
        first = last = None
        deadline = time.perf_counter() + timeout
        while True:
            wait = gap if first is not None else max(0.0, deadline - time.perf_counter())
            ready, _, _ = select.select([self.fd], [], [], wait)
            if not ready:
                if first is not None or time.perf_counter() >= deadline:
                    return bytes(data), first, last
                continue
            try:
                chunk = os.read(self.fd, 1 << 16)
            except OSError:
                return bytes(data), first, last
            now = time.perf_counter()
            if not chunk:
                return bytes(data), first, last
            if first is None:
                first = now
            last = now
            data += chunk

    def wait_frame(self, gap=0.3, timeout=120.0):
        """The first complete frame: (bytes, seconds from start to its last byte)."""
        data, _, last = self.read_burst(gap, timeout)
        if last is None:
            raise RuntimeError("the editor drew nothing within %.0f s" % timeout)
        return data, last - self.started

    def send(self, data):
        os.write(self.fd, data)

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    def cpu_seconds(self):
        """CPU time of all the editor's threads, to the nanosecond (the scheduler's count)."""
        total = 0
        for tid in os.listdir("/proc/%d/task" % self.pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.pid, tid)) as f:
                    total += int(f.read().split()[0])
            except OSError:
                pass
        return total / 1e9

    def close(self):
        if self.exit_status is None:
            try:
                self.send(b"\x11")  # C-q: a buffer without changes quits at once
            except OSError:
                pass
            self.exit_status = self._reap(5.0)
            if self.exit_status is None:
                os.kill(self.pid, signal.SIGTERM)
                self.exit_status = self._reap(2.0)
            if self.exit_status is None:
                os.kill(self.pid, signal.SIGKILL)
                self.exit_status = os.waitpid(self.pid, 0)[1]
        try:
            os.close(self.fd)
        except OSError:
            pass

    def latency_log(self):
        """After close: the editor's log, as (arrival ns, written ns or 0, bytes) per event."""
        entries = []
        if not self.log_path:
            return entries
        try:
            with open(self.log_path) as f:
                for line in f:
                    if not line.startswith("#"):
                        entries.append(tuple(int(x) for x in line.split()))
        except OSError:
            pass
        return entries

    def remove_log(self):
        if self.log_path:
            try:
                os.unlink(self.log_path)
            except OSError:
                pass

    def _reap(self, seconds):
        """The exit status once the child ends within `seconds`, draining its output."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return status
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    os.read(self.fd, 1 << 16)
                except OSError:
                    pass
        return None


def measure_keys(editor, keys, gap=0.005):
    """Sends each key (bytes) and reads the frame it causes. Returns a dict with the round
    trip of each key (send to last byte), the span of each frame's output (first to last
    byte), the bytes of each frame, the editor's CPU seconds per key and the monotonic window
    (ns) of the run, to pick the run's keys out of the editor's latency log."""
    round_trips, spans, sizes = [], [], []
    cpu = editor.cpu_seconds()
    begin = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    for key in keys:
        sent = time.perf_counter()
        editor.send(key)
        data, first, last = editor.read_burst(gap, timeout=10.0)
        if last is None:
            raise RuntimeError("no frame after key %r" % key)
        round_trips.append(last - sent)
        spans.append(last - first)
        sizes.append(len(data))
    cpu = (editor.cpu_seconds() - cpu) / max(1, len(keys))
    end = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    return {"round_trip": round_trips, "span": spans, "bytes": sizes, "cpu": cpu,
            "window": (begin, end)}


def add_editor_side(editor, result):
    """After the editor has closed: result["editor"], the editor-side latency (seconds) of
    each key of the run, from its log. Raises when the log does not have one frame per key."""
    begin, end = result["window"]
    run = [e for e in editor.latency_log() if begin <= e[0] <= end]
    editor.remove_log()
    if len(run) != len(result["bytes"]) or any(written == 0 for _, written, _ in run):
        raise RuntimeError("the editor's latency log has %d paired keys of the run, not %d"
                           % (sum(1 for e in run if e[1]), len(result["bytes"])))
    result["editor"] = [(written - arrival) / 1e9 for arrival, written, _ in run]
    return result


def p90(xs):
    return sorted(xs)[int(len(xs) * 0.9)]


def report(name, result):
    ms = lambda x: x * 1000.0
    if "editor" in result:
        # The log's second stamp is when the frame's write(2) returned, not when it was shown.
        print("%s: editor side (key read to the frame's write() returning): median %.3f ms, "
              "p90 %.3f ms" % (
            name, ms(statistics.median(result["editor"])), ms(p90(result["editor"]))))
    print("%s: round trip (sent to last byte read, via Python and the pty): median %.3f ms, "
          "p90 %.3f ms" % (name, ms(statistics.median(result["round_trip"])),
                           ms(p90(result["round_trip"]))))
    print("%s: %d keys; frame output span median %.3f ms; editor CPU %.3f ms/key; "
          "%.1f bytes/key" % (name, len(result["bytes"]), ms(statistics.median(result["span"])),
                              ms(result["cpu"]), statistics.mean(result["bytes"])))


def idle_cpu(editor, seconds=2.0):
    """(clock ticks of /proc/<pid>/stat, scheduler seconds) used while waiting."""
    ticks, cpu = editor.cpu_ticks(), editor.cpu_seconds()
    time.sleep(seconds)
    return editor.cpu_ticks() - ticks, editor.cpu_seconds() - cpu


def make_file(name, size, line=b"The quick brown fox jumps over the lazy dog; " * 2):
    """A file of about `size` bytes of lines of 91 characters, made once and kept."""
    os.makedirs(BENCH_DIR, exist_ok=True)
    path = os.path.join(BENCH_DIR, name)
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return path
    line = line[:90] + b"\n"
    return write_repeated(path, line * ((1 << 20) // len(line)), size)


def write_repeated(path, block, size):
    """Writes block over and over to path until it holds at least size bytes."""
    with open(path + ".tmp", "wb") as f:
        written = 0
        while written < size:
            f.write(block)
            written += len(block)
    os.replace(path + ".tmp", path)
    return path


def make_words_file(name, size, seed=1):
    """A file of about `size` bytes of lines of words, 30 to 102 characters long, that differ
    from line to line as the lines of a text do; made once and kept."""
    os.makedirs(BENCH_DIR, exist_ok=True)
    path = os.path.join(BENCH_DIR, name)
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return path
    import random
    rng = random.Random(seed)
    words = ["".join(rng.choice("abcdefghiklmnoprstuvwy") for _ in range(rng.randint(2, 10)))
             for _ in range(5000)]
    lines = []
    for _ in range(20000):
        length = rng.randint(30, 102)
        line = ""
        while len(line) < length:
            line += rng.choice(words) + " "
        lines.append(line[:length].rstrip() + "\n")
    return write_repeated(path, "".join(lines).encode(), size)


def scrolling(cols=200, rows=60, keys=1000):
    """A key that scrolls the window by one line, each time, in the middle of 100 MB."""
    path = make_words_file("scroll-100MB.txt", 100 << 20)
    with PtyEditor([path], cols=cols, rows=rows, latency_log=True) as ed:
        ed.wait_frame(timeout=120)
        ed.send(b"mm")
        ed.read_burst(0.2)
        ed.send(b"700000\r")  # to a line in the middle; the window moves there
        ed.read_burst(0.3)
        ed.send(b"t" * rows)  # down to the window's bottom row
        ed.read_burst(0.3)
        result = measure_keys(ed, [b"t"] * keys)
    add_editor_side(ed, result)
    return result


def main():
    if not os.path.exists(KORVEL_BIN):
        print("keys_bench: %s is not built" % KORVEL_BIN)
        return 1
    path = make_file("keys-1GB.txt", 1 << 30)
    with PtyEditor([path], latency_log=True) as ed:
        _, loaded = ed.wait_frame(timeout=300)
        print("keys_bench: 1 GB file, first frame after %.2f s" % loaded)
        idle, idle_seconds = idle_cpu(ed)
        print("keys_bench: CPU while waiting 2 s for a key: %d ticks, %.1f us" % (
            idle, idle_seconds * 1e6))
        ed.send(b"mt")  # to the end of the text
        ed.read_burst(0.2)
        keys = [b"h", b"n"] * 500  # left and right on the last two lines
        result = measure_keys(ed, keys)
    add_editor_side(ed, result)
    report("keys_bench: motion at the end of 1 GB", result)
    median = statistics.median(result["editor"])
    ok = median < 0.0002 and statistics.mean(result["bytes"]) < 56 and idle == 0
    print("keys_bench: editor-side median %.3f ms: %s (targets: < 0.2 ms per key editor side, "
          "< 56 bytes per key, no idle CPU)"
          % (median * 1000.0, "within targets" if ok else "OUTSIDE TARGETS"))
    report("keys_bench: scrolling by a line at 200x60, 100 MB", scrolling())
    return 0


if __name__ == "__main__":
    sys.exit(main())
