"""The incremental search on the real binary: typed key by key, C-t, C-c, Esc and Enter."""

import unittest

from harness import EditorTestCase

STATUS_ROW = 38
BOTTOM_ROW = 39
TEXT = "alpha\nbeta one\ngamma beta\n\u00e9t\u00e9 beta\n"


class Search(EditorTestCase):

    def start(self, args, **kw):
        ed = self.editor(args, **kw)
        self.addCleanup(ed.close)
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("["), what="the status line")
        return ed

    def wait_cursor(self, ed, expected, what):
        """The cursor at (column, row) once the screen has settled."""
        for _ in range(3):
            ed.settle()
            if ed.cursor() == expected:
                return
        self.assertEqual(ed.cursor(), expected, what)

    def test_search_typed_key_by_key_then_escape(self):
        self.write("t.txt", TEXT)
        ed = self.start(["t.txt"])
        ed.keys("s")
        ed.wait_for(lambda rows: rows[BOTTOM_ROW] == "Search:", what="the prompt")
        self.assertTrue(ed.screen()[STATUS_ROW].startswith("[Find]"))
        # Line numbers take two columns; each key moves to the first match from the point.
        steps = [("g", (2, 2)), ("a", (2, 2)), ("m", (2, 2)), ("m", (2, 2))]
        for key, cursor in steps:
            ed.type(key)
            self.wait_cursor(ed, cursor, "after %r" % key)
        for _ in range(4):
            ed.keys("BSpace")
        # "b" from the first match of "g": the "b" of "gamma beta".
        ed.type("b")
        self.wait_cursor(ed, (8, 2), "b")
        ed.keys("C-t")
        self.wait_cursor(ed, (6, 3), "next b, after non-ASCII text")
        ed.keys("C-t")
        self.wait_cursor(ed, (2, 1), "wrapped to the first b")
        ed.keys("C-c")
        self.wait_cursor(ed, (6, 3), "wrapped back to the last b")
        ed.keys("Escape")
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("[C]"), what="Command mode")
        self.wait_cursor(ed, (2, 0), "back where the search began")
        self.assertEqual(ed.screen()[BOTTOM_ROW], "")

    def test_enter_keeps_the_point_on_the_match_and_backward_search(self):
        self.write("t.txt", TEXT)
        ed = self.start(["t.txt"])
        ed.keys("s")
        ed.type("one")
        self.wait_cursor(ed, (7, 1), "one")
        ed.keys("Enter")
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("[C]"), what="Command mode")
        self.wait_cursor(ed, (7, 1), "kept on the match")
        ed.keys("S")
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("[Find]"), what="the dialog")
        ed.type("a")
        self.wait_cursor(ed, (5, 1), "the last a at or before the point")
        ed.keys("C-c")
        self.wait_cursor(ed, (6, 0), "the a before it")

    def test_unclosed_group_does_not_end_the_editor(self):
        self.write("t.txt", TEXT)
        ed = self.start(["t.txt"])
        ed.keys("n", "n")
        self.wait_cursor(ed, (4, 0), "moved")
        ed.keys("s")
        ed.type("(")
        ed.wait_for(lambda rows: rows[BOTTOM_ROW] == "Search: (", what="the pattern")
        self.wait_cursor(ed, (4, 0), "no match: the point stays")
        ed.type("et)")
        self.wait_cursor(ed, (3, 1), "the group closed matches")
        ed.type("(")
        ed.keys("C-t")
        ed.keys("C-c")
        self.wait_cursor(ed, (4, 0), "unfinished again: back where it opened")
        ed.keys("Escape")
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("[C]"), what="Command mode")
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)

    def highlighted_rows(self, ed):
        """The text rows that hold a cell with a background colour (the status line excluded)."""
        rows = ed.screen_escapes()[:STATUS_ROW]
        return [i for i, row in enumerate(rows) if "48;5;" in row or "48;2;" in row]

    def test_far_match_in_a_large_file_then_back_to_the_empty_pattern(self):
        lines = ["line %d alpha beta gamma\n" % i for i in range(120000)]
        lines[110000] = "needle here\n"
        self.write("big.txt", "".join(lines))
        ed = self.start(["big.txt"])
        ed.keys("s")
        ed.wait_for(lambda rows: rows[BOTTOM_ROW] == "Search:", what="the prompt")
        ed.type("needle")
        rows = ed.wait_for(lambda rows: " 0:110000 " in rows[STATUS_ROW], what="the far match")
        needle = [i for i, row in enumerate(rows) if "needle here" in row]
        self.assertEqual(len(needle), 1)
        self.wait_cursor(ed, (7, needle[0]), "on the match")
        self.assertEqual(self.highlighted_rows(ed), needle)
        # Back to the empty pattern: it matches everywhere, so the point stays and nothing
        # is painted.
        for _ in range(6):
            ed.keys("BSpace")
        ed.wait_for(lambda rows: rows[BOTTOM_ROW] == "Search:", what="the empty pattern")
        self.wait_cursor(ed, (7, needle[0]), "still on the match")
        self.assertEqual(self.highlighted_rows(ed), [])
        ed.keys("Escape")
        ed.wait_for(lambda rows: " 0:0 " in rows[STATUS_ROW], what="back at the start")

    def test_a_costly_pattern_does_not_stall_the_editor(self):
        # Each line costs the regular-expression engine millions of steps; every key must
        # still be answered, and the search gives up without a match.
        self.write("aa.txt", ("a" * 25 + "!\n") * 2000 + "z\n")
        ed = self.start(["aa.txt"])
        ed.keys("n", "n")
        self.wait_cursor(ed, (7, 0), "moved")  # after five columns of line numbers
        ed.keys("s")
        ed.type("(a|aa)+$|z")
        ed.wait_for(lambda rows: rows[BOTTOM_ROW] == "Search: (a|aa)+$|z", timeout=10,
                    what="every key answered")
        self.wait_cursor(ed, (7, 0), "no match: where the search began")
        ed.keys("Escape")
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("[C]"), what="Command mode")
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
