"""Typing at the end of a 1 GB file, whole program in a pseudo-terminal.

Enters Editing mode at the end of the text and types 5,000 letters, one at a time, each
after the frame of the previous one has been written. Reports, as medians of the 5,000, the
editor-side time from the key's bytes read from the terminal to its frame written (from the
editor's latency log; the target is judged on it) and the round trip from sending the key to
reading the last byte of its frame, and the bytes written per typed character. Targets: an
editor-side median under 0.2 ms, under 14 bytes per character.

    python3 bench/typing_bench.py        (KORVEL_BIN picks the binary, as in keys_bench)
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from keys_bench import (KORVEL_BIN, PtyEditor, add_editor_side, make_file,  # noqa: E402
                        measure_keys, report)

KEYS = 5000
MEDIAN_LIMIT = 0.0002  # seconds
BYTES_LIMIT = 14
VISIBLE_KEYS = 70  # fit in the default window of a 100-column terminal


def main():
    if not os.path.exists(KORVEL_BIN):
        print("typing_bench: %s is not built" % KORVEL_BIN)
        return 1
    path = make_file("keys-1GB.txt", 1 << 30)
    with PtyEditor([path], latency_log=True) as ed:
        _, loaded = ed.wait_frame(timeout=300)
        print("typing_bench: 1 GB file, first frame after %.2f s" % loaded)
        ed.send(b"mt")  # to the end of the text
        ed.read_burst(0.2)
        ed.send(b"uu")  # Editing mode at the point
        ed.read_burst(0.2)
        letters = [bytes([ord("a") + i % 26]) for i in range(KEYS)]
        result = measure_keys(ed, letters)
        # The buffer has unsaved changes now: leave Editing mode and answer the question.
        for keys in (b"\x1b", b"\x11", b"y\r"):
            ed.send(keys)
            ed.read_burst(0.2, timeout=5.0)
    add_editor_side(ed, result)
    report("typing_bench: typing at the end of 1 GB", result)
    median = statistics.median(result["editor"])
    per_char = statistics.mean(result["bytes"])
    ok = median < MEDIAN_LIMIT and per_char < BYTES_LIMIT
    # Past the window's width the letters are no longer drawn, only the status changes.
    visible = result["bytes"][:VISIBLE_KEYS]
    print("typing_bench: the first %d characters, drawn in the text area: %.2f bytes each"
          % (len(visible), statistics.mean(visible)))
    # The latency log's second stamp is taken when the frame's write(2) has returned, not when
    # the terminal has shown it.
    print("typing_bench: editor-side median (key read to the frame's write() returning) "
          "%.3f ms per key, %.2f bytes per character: %s "
          "(targets: < 0.2 ms editor side, < %d bytes)" % (
              median * 1000.0, per_char, "within targets" if ok else "OUTSIDE TARGETS",
              BYTES_LIMIT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
