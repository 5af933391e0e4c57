"""Whole-program start-up: from starting the editor on a 100 MB file to the last byte of
its first complete frame, in a pseudo-terminal of 100 x 40. Target: under 0.25 s."""

import os
import statistics
import sys

from keys_bench import KORVEL_BIN, PtyEditor, make_file

RUNS = 5


def main():
    if not os.path.exists(KORVEL_BIN):
        print("startup_bench: %s is not built" % KORVEL_BIN)
        return 1
    path = make_file("startup-100MB.txt", 100 << 20)
    times = []
    for _ in range(RUNS + 1):
        with PtyEditor([path]) as ed:
            _, seconds = ed.wait_frame(gap=0.5)
            times.append(seconds)
    times = times[1:]  # the first run also fills the page cache
    median = statistics.median(times)
    print("startup_bench: 100 MB file, first frame after %.3f s (median of %d; min %.3f, "
          "max %.3f); %s (target < 0.25 s)" % (median, RUNS, min(times), max(times),
                                               "within target" if median < 0.25
                                               else "OUTSIDE TARGET"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
