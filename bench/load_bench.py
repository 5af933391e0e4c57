#!/usr/bin/env python3
"""Times loadBuffer on large files and reports its peak memory.

Makes the inputs under /tmp/korvel-bench if they are missing (100 MB ASCII, 100 MB UTF-8
with non-ASCII text, 100 MB of emoji lines, 100 MB of ASCII ending in Latin-1, which goes
through the detector and ICU, 1 GB ASCII), then runs the load_bench program
once per file and run under /usr/bin/time -v. For the emoji file it also times the whole
editor from its start to its first frame. Peak memory is judged against 1.15 times the file
plus a fixed allowance. Environment: KORVEL_BUILD (default build/release), KORVEL_BENCH_DIR.
"""
import os
import random
import re
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("KORVEL_BUILD", os.path.join(ROOT, "build", "release"))
DIR = os.environ.get("KORVEL_BENCH_DIR", "/tmp/korvel-bench")
MB = 1 << 20
RUNS = 3
PEAK_RATIO = 1.15
PEAK_ALLOWANCE = 24 * MB  # the program, its libraries and the buffers of a read in progress

ASCII_WORDS = ["alpha", "beta", "gamma", "delta", "the", "of", "editor", "buffer", "x",
               "function", "return", "value;", "{", "}", "(int", "i)", "0x1F", "--"]
# European and Asian text of 2- and 3-byte characters.
UTF8_WORDS = ["Grüße", "aus", "Köln", "naïve", "café", "über", "Ελληνικά", "λέξη",
              "русский", "текст", "日本語", "テキスト", "中文", "한국어", "plain", "words"]
# Four-byte characters only, the text the character-set detector is slowest on.
EMOJI_WORDS = [chr(c) * k for c in range(0x1F600, 0x1F650, 7) for k in (1, 3)]

LATIN1_TAIL = "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e, d\u00e9j\u00e0 vu\n".encode("latin-1") * 200

TARGETS = [
    ("ascii-100M.txt", 100 * MB, ASCII_WORDS, b"", 0.2),
    ("utf8-100M.txt", 100 * MB, UTF8_WORDS, b"", 0.3),
    ("emoji-100M.txt", 100 * MB, EMOJI_WORDS, b"", 0.3),
    ("latin1-tail-100M.txt", 100 * MB, ASCII_WORDS, LATIN1_TAIL, 1.0),
    ("ascii-1G.txt", 1024 * MB, ASCII_WORDS, b"", 1.5),
]
FIRST_FRAME = [("emoji-100M.txt", 0.3)]


def make(path, size, words, tail):
    """Whole lines up to at least size bytes, so that no character is cut at the end, then
    the tail."""
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    rng = random.Random(7)
    lines = []
    for _ in range(4096):
        n = rng.randint(0, 14)
        lines.append(" ".join(rng.choice(words) for _ in range(n)) + "\n")
    block = "".join(lines).encode()
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        written = 0
        while written < size:
            f.write(block)
            written += len(block)
        f.write(tail)
    os.replace(tmp, path)


def run_once(program, path):
    out = subprocess.run(["/usr/bin/time", "-v", program, "--file=" + path, "--once"],
                         capture_output=True, text=True, check=True)
    fields = dict(kv.split("=", 1) for kv in out.stdout.split())
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", out.stderr).group(1))
    return float(fields["seconds"]), peak * 1024, fields


def first_frame(path, runs=5):
    """Seconds from starting the editor on path to its first complete frame: the median and
    the range of runs after one that fills the page cache."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from keys_bench import PtyEditor
    times = []
    for _ in range(runs + 1):
        with PtyEditor([path], binary=os.path.join(BUILD, "app", "korvel")) as ed:
            _, seconds = ed.wait_frame(gap=0.5)
            times.append(seconds)
    times = times[1:]
    return statistics.median(times), min(times), max(times)


def main():
    program = os.path.join(BUILD, "bench", "load_bench")
    if not os.path.exists(program):
        sys.exit(f"load_bench: {program} is missing; build the bench targets first")
    os.makedirs(DIR, exist_ok=True)
    failed = False
    for name, size, words, tail, target in TARGETS:
        path = os.path.join(DIR, name)
        make(path, size, words, tail)
        size = os.path.getsize(path)
        runs = [run_once(program, path) for _ in range(RUNS)]
        best = min(r[0] for r in runs)
        peak = max(r[1] for r in runs)
        fields = runs[0][2]
        held = int(fields["rope_heap_bytes"])
        fast = best < target
        small = peak <= PEAK_RATIO * size + PEAK_ALLOWANCE
        failed = failed or not fast or not small
        print(f"{name}: load {best:.3f} s (best of {RUNS}, target {target} s) "
              f"{'ok' if fast else 'SLOW'}; peak RSS {peak / size:.3f}x file "
              f"(bound {PEAK_RATIO}x + {PEAK_ALLOWANCE // MB} MB) {'ok' if small else 'LARGE'}, "
              f"buffer holds {held / size:.2f}x file; encoding {fields['encoding']}")
    for name, target in FIRST_FRAME:
        median, low, high = first_frame(os.path.join(DIR, name))
        ok = median < target
        failed = failed or not ok
        print(f"{name}: first frame after {median:.3f} s (median; {low:.3f}-{high:.3f} s, "
              f"target {target} s) {'ok' if ok else 'SLOW'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
