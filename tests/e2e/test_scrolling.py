"""Scrolling in a real terminal of each type the editor supports: rows the terminal moves
must end up showing exactly the lines of the window, around the list widget and the status
line that stay where they are."""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import EditorTestCase  # noqa: E402

WIDTH, HEIGHT = 80, 24
TEXT_ROWS = HEIGHT - 2  # the status line and the bottom line below them
STATUS_ROW = HEIGHT - 2
NUMBER_COLUMN = 4       # 300 lines: three digits and a gap
WIDGET_COLUMN, WIDGET_ROW = 10, 20


def lines_of_words(count, seed=3):
    rng = random.Random(seed)
    lines = []
    for _ in range(count):
        words = ["".join(rng.choice("abcdefghiklmnoprstuvwy") for _ in range(rng.randint(2, 9)))
                 for _ in range(rng.randint(3, 12))]
        lines.append(" ".join(words))
    return lines


class ScrollingTest(EditorTestCase):
    def expected_row(self, lines, line):
        """What a text row shows with no widget over it: the number, a gap, the line."""
        if line >= len(lines):
            return ""
        row = "%3d %s" % (line + 1, lines[line])
        return row[:WIDTH].rstrip()

    def check_window(self, ed, lines, top, line, what):
        """Every text row shows its line (beside the widget only, where it lies over them),
        the widget is whole and the status line gives the point's line."""
        def shows(rows):
            for r in range(TEXT_ROWS):
                want, got = self.expected_row(lines, top + r), rows[r]
                if r < WIDGET_ROW:
                    if got != want:
                        return False
                elif (got[:WIDGET_COLUMN].ljust(WIDGET_COLUMN) !=
                      want[:WIDGET_COLUMN].ljust(WIDGET_COLUMN) or got[52:] != want[52:]):
                    return False
            return (rows[WIDGET_ROW][WIDGET_COLUMN:WIDGET_COLUMN + 4] == "test" and
                    rows[WIDGET_ROW + 1][WIDGET_COLUMN:WIDGET_COLUMN + 6] == "  [i1]" and
                    rows[STATUS_ROW][WIDGET_COLUMN:WIDGET_COLUMN + 6] == "  [i2]" and
                    (":%d " % line) in rows[STATUS_ROW])
        ed.wait_for(shows, what=what)

    def scroll_in(self, term):
        lines = lines_of_words(300)
        path = self.write("words.txt", "\n".join(lines) + "\n")
        ed = self.editor([path], width=WIDTH, height=HEIGHT, term=term)
        self.addCleanup(ed.close)
        ed.wait_text("[C]")
        self.check_window(ed, lines, 0, 0, "the first window")
        # Down past the bottom row, one line a key; up past the top; a page down.
        line, top = 0, 0
        for keys, lines_moved in (("t" * 40, 40), ("c" * 30, -30), ("T", TEXT_ROWS)):
            ed.type(keys)
            line += lines_moved
            top = max(min(top, line), line - TEXT_ROWS + 1)
            self.check_window(ed, lines, top, line, "%s: line %d, top %d" % (term, line, top))
        # A line cut in the middle of the window moves the rows below it up.
        ed.type("q")
        del lines[line]
        self.check_window(ed, lines, top, line, "%s: a line cut" % term)

    def test_tmux(self):
        self.scroll_in("tmux-256color")

    def test_xterm(self):
        self.scroll_in("xterm-256color")

    def test_screen(self):
        self.scroll_in("screen-256color")

    def test_linux_console(self):
        self.scroll_in("linux")


if __name__ == "__main__":
    unittest.main()
