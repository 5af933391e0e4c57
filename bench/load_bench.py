#!/usr/bin/env python3
"""Times loadBuffer on large files and reports its peak memory.

Makes the inputs under /tmp/korvel-bench if they are missing (100 MB ASCII, 100 MB UTF-8
with non-ASCII text, 1 GB ASCII), then runs the load_bench program once per file and run
under /usr/bin/time -v. Environment: KORVEL_BUILD (default build/release), KORVEL_BENCH_DIR.
"""
import os
import random
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("KORVEL_BUILD", os.path.join(ROOT, "build", "release"))
DIR = os.environ.get("KORVEL_BENCH_DIR", "/tmp/korvel-bench")
MB = 1 << 20
RUNS = 3

ASCII_WORDS = ["alpha", "beta", "gamma", "delta", "the", "of", "editor", "buffer", "x",
               "function", "return", "value;", "{", "}", "(int", "i)", "0x1F", "--"]
# European and Asian text of 2- and 3-byte characters.
UTF8_WORDS = ["Grüße", "aus", "Köln", "naïve", "café", "über", "Ελληνικά", "λέξη",
              "русский", "текст", "日本語", "テキスト", "中文", "한국어", "plain", "words"]

TARGETS = [
    ("ascii-100M.txt", 100 * MB, ASCII_WORDS, 0.2),
    ("utf8-100M.txt", 100 * MB, UTF8_WORDS, 0.3),
    ("ascii-1G.txt", 1024 * MB, ASCII_WORDS, 1.5),
]


def make(path, size, words):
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
            chunk = block[: size - written]
            f.write(chunk)
            written += len(chunk)
    os.replace(tmp, path)


def run_once(program, path):
    out = subprocess.run(["/usr/bin/time", "-v", program, "--file=" + path, "--once"],
                         capture_output=True, text=True, check=True)
    fields = dict(kv.split("=", 1) for kv in out.stdout.split())
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", out.stderr).group(1))
    return float(fields["seconds"]), peak * 1024, fields


def main():
    program = os.path.join(BUILD, "bench", "load_bench")
    if not os.path.exists(program):
        sys.exit(f"load_bench: {program} is missing; build the bench targets first")
    os.makedirs(DIR, exist_ok=True)
    failed = False
    for name, size, words, target in TARGETS:
        path = os.path.join(DIR, name)
        make(path, size, words)
        runs = [run_once(program, path) for _ in range(RUNS)]
        best = min(r[0] for r in runs)
        peak = max(r[1] for r in runs)
        fields = runs[0][2]
        held = int(fields["rope_heap_bytes"])
        ok = best < target
        failed = failed or not ok
        print(f"{name}: load {best:.3f} s (best of {RUNS}, target {target} s) "
              f"{'ok' if ok else 'SLOW'}; peak RSS {peak / size:.2f}x file, "
              f"buffer holds {held / size:.2f}x file; encoding {fields['encoding']}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
