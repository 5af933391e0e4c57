"""Start-up, the frame, motions, buffer switching and quitting, on the real binary."""

import os
import time
import unittest

from harness import EditorTestCase

STATUS_ROW = 38
BOTTOM_ROW = 39


class EditorBasics(EditorTestCase):

    def start(self, args, **kw):
        ed = self.editor(args, **kw)
        self.addCleanup(ed.close)
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("["), what="the status line")
        return ed

    @staticmethod
    def terminal_restored(ed):
        # The settings after the run are written after the exit status: wait until the
        # file holds them, not merely exists.
        deadline = time.time() + 5
        while time.time() < deadline:
            if os.path.exists(ed.after_file) and os.path.getsize(ed.after_file) > 0:
                break
            time.sleep(0.02)
        return ed.stty_restored()

    def settled_cursor(self, ed):
        ed.settle()
        return ed.cursor()

    def test_initial_frame(self):
        self.write("notes.txt", "hello\nworld\n")
        ed = self.start(["notes.txt"])
        rows = ed.settle()
        self.assertTrue(rows[STATUS_ROW].startswith("[C] notes.txt  (notes.txt)"), rows[STATUS_ROW])
        self.assertRegex(rows[STATUS_ROW], r"0:0 \U0001F153 \u27A5 \u2B60 \S+$")
        self.assertEqual(rows[0:3], ["1 hello", "2 world", "3"])
        self.assertEqual(rows[BOTTOM_ROW], "")
        self.assertEqual(ed.cursor(), (2, 0))
        # The list widget's test image is drawn over the text area.
        self.assertTrue(any(r[10:].strip() for r in rows[20:30]), rows[20:30])

    def test_two_digit_line_numbers_and_f2(self):
        self.write("long.txt", "".join("line%d\n" % i for i in range(1, 13)))
        ed = self.start(["long.txt"])
        rows = ed.settle()
        self.assertEqual(rows[0], " 1 line1")
        self.assertEqual(rows[11], "12 line12")
        self.assertEqual(rows[12], "13")
        self.assertEqual(ed.cursor(), (3, 0))
        ed.keys("F2")
        ed.wait_for(lambda r: r[0] == "line1", what="the column removed")
        self.assertEqual(self.settled_cursor(ed), (0, 0))
        ed.keys("F2")
        ed.wait_for(lambda r: r[0] == " 1 line1", what="the column back")

    def test_motions_with_letters_and_arrows(self):
        self.write("m.txt", "abcdef\nxy\nlonger line\n")
        ed = self.start(["m.txt"])
        ed.settle()
        steps = [
            ("n", (3, 0)), ("n", (4, 0)), ("t", (4, 1)), ("t", (4, 2)), ("c", (4, 1)),
            ("h", (3, 1)), ("Right", (4, 1)), ("Down", (4, 2)), ("Left", (3, 2)),
            ("Up", (3, 1)), ("N", (4, 1)), ("H", (2, 1)), ("r", (4, 1)), ("End", (4, 1)),
            ("Home", (2, 1)),
        ]
        for key, expected in steps:
            ed.keys(key)
            self.assertEqual(self.settled_cursor(ed), expected, "after %s" % key)
        self.assertIn("0:1", ed.screen()[STATUS_ROW])

    def test_prefix_m(self):
        self.write("p.txt", "one\ntwo\nthree")
        ed = self.start(["p.txt"])
        ed.settle()
        ed.keys("m", "t")
        self.assertEqual(self.settled_cursor(ed), (7, 2))
        ed.keys("m", "c")
        self.assertEqual(self.settled_cursor(ed), (2, 0))
        # "n" after the prefix is used up; the next "n" moves again.
        ed.keys("m", "n")
        self.assertEqual(self.settled_cursor(ed), (2, 0))
        ed.keys("n")
        self.assertEqual(self.settled_cursor(ed), (3, 0))

    def test_switching_between_two_files(self):
        self.write("first.txt", "1\n")
        self.write("second.txt", "2\n")
        ed = self.start(["first.txt", "second.txt"])
        ed.wait_for(lambda r: r[STATUS_ROW].startswith("[C] first.txt"), what="first")
        ed.keys("C-Right")
        ed.wait_for(lambda r: r[STATUS_ROW].startswith("[C] second.txt") and r[0] == "1 2",
                    what="second")
        ed.keys("C-Right")
        ed.keys("C-Left")
        ed.wait_for(lambda r: r[STATUS_ROW].startswith("[C] first.txt") and r[0] == "1 1",
                    what="first again")

    def test_quit_restores_the_terminal(self):
        self.write("q.txt", "text\n")
        ed = self.start(["q.txt"])
        ed.settle()
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertTrue(self.terminal_restored(ed))
        self.assertEqual(ed.stderr(), "")

    def test_missing_file_gives_an_empty_buffer_named_as_typed(self):
        ed = self.start(["sub/missing.txt"])
        rows = ed.settle()
        self.assertTrue(rows[STATUS_ROW].startswith("[C] sub/missing.txt  (no path)"),
                        rows[STATUS_ROW])
        self.assertEqual(rows[0], "1")
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.path("sub/missing.txt")))

    def failed_start(self, args):
        ed = self.editor(args)
        self.addCleanup(ed.close)
        status = ed.wait_exit()
        self.assertTrue(self.terminal_restored(ed))
        return status, ed.stderr()

    def test_no_argument_is_a_user_error(self):
        status, err = self.failed_start([])
        self.assertEqual(status, 1)
        self.assertRegex(err, r"^korvel: user error \(missing file argument[^\n]*\)\n$")

    def test_a_directory_argument_fails(self):
        os.mkdir(self.path("adir"))
        self.write("ok.txt", "fine\n")
        status, err = self.failed_start(["ok.txt", "adir"])
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith("korvel: adir"), err)
        self.assertEqual(err.count("\n"), 1, err)


if __name__ == "__main__":
    unittest.main()
