"""The dialogs on the real binary: saving, Save as, the quit question, opening and go to line."""

import os
import shutil
import time
import unittest

from harness import FIXTURES, EditorTestCase

STATUS_ROW = 38
BOTTOM_ROW = 39


class Dialogs(EditorTestCase):

    def start(self, args, **kw):
        ed = self.editor(args, **kw)
        self.addCleanup(ed.close)
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("["), what="the status line")
        return ed

    def wait_file(self, name, expected, mode="r", timeout=10.0):
        deadline = time.time() + timeout
        data = None
        while time.time() < deadline:
            if os.path.exists(self.path(name)):
                data = self.read(name, mode)
                if data == expected:
                    return
            time.sleep(0.05)
        self.fail("%s holds %r, not %r" % (name, data, expected))

    def escape(self, ed):
        """Esc, then a wait for Command mode: a key sent right after it would read as Meta."""
        ed.keys("Escape")
        self.status(ed, "[C]")

    def bottom(self, ed, text):
        return ed.wait_for(lambda rows: rows[BOTTOM_ROW] == text, what="bottom line %r" % text)

    def status(self, ed, text):
        return ed.wait_for(lambda rows: rows[STATUS_ROW].startswith(text), what="status %r" % text)

    def test_save_then_reopen(self):
        self.write("a.txt", "one\n")
        ed = self.start(["a.txt"])
        ed.keys("u", "u")
        ed.type("new ")
        self.escape(ed)
        self.status(ed, "[C] a.txt+ (a.txt)")
        ed.keys("C-s")
        self.status(ed, "[C] a.txt  (a.txt)")
        self.wait_file("a.txt", "new one\n")
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)

        again = self.start(["a.txt"])
        again.wait_for(lambda rows: rows[0] == "1 new one", what="the saved text")

    def test_save_as_for_a_buffer_without_path(self):
        ed = self.start(["fresh.txt"])
        self.status(ed, "[C] fresh.txt  (no path)")
        ed.keys("u", "u")
        ed.type("hello")
        self.escape(ed)
        ed.keys("C-s")
        self.bottom(ed, "Save as:")
        self.status(ed, "[Save]")
        ed.type("saved.txt")
        self.bottom(ed, "Save as: saved.txt")
        ed.keys("Enter")
        # The typed path becomes the buffer's path; its name stays.
        self.status(ed, "[C] fresh.txt  (saved.txt)")
        self.wait_file("saved.txt", "hello")
        self.assertFalse(os.path.exists(self.path("fresh.txt")))
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)

    def test_failed_save_shows_the_error_until_the_next_key(self):
        ed = self.start(["fresh.txt"])
        ed.keys("u", "u")
        ed.type("x")
        self.escape(ed)
        ed.keys("C-s")
        ed.type("no/such/dir/f.txt")
        ed.keys("Enter")
        rows = self.status(ed, "[Error]")
        self.assertIn("no/such/dir/f.txt: openFile: does not exist", rows[BOTTOM_ROW])
        ed.keys("n")
        self.status(ed, "[C] fresh.txt+ (no path)")
        self.bottom(ed, "")

    def test_quit_question(self):
        self.write("a.txt", "text\n")
        ed = self.start(["a.txt"])
        ed.keys("p")  # deletes a character: unsaved changes
        self.status(ed, "[C] a.txt+")
        ed.keys("C-q")
        self.bottom(ed, "Really quit?")
        ed.type("no")
        ed.keys("Enter")
        self.status(ed, "[C] a.txt+")
        self.bottom(ed, "")
        ed.keys("C-q")
        self.bottom(ed, "Really quit?")
        ed.type("Yes")
        ed.keys("Enter")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertTrue(ed.stty_restored())
        self.assertEqual(self.read("a.txt"), "text\n")

    def test_open_existing_missing_and_directory(self):
        self.write("a.txt", "first\n")
        self.write("b.txt", "second file\n")
        os.mkdir(self.path("sub"))
        ed = self.start(["a.txt"])
        ed.keys("C-o")
        self.bottom(ed, "Open:")
        ed.type("b.txt")
        ed.keys("Enter")
        rows = self.status(ed, "[C] b.txt  (b.txt)")
        ed.wait_for(lambda rows: rows[0] == "1 second file", what="the opened text")

        ed.keys("C-o")
        ed.type("sub/missing.txt")
        ed.keys("Enter")
        rows = self.status(ed, "[C] sub/missing.txt  (no path)")
        self.assertEqual(rows[BOTTOM_ROW], "")

        ed.keys("C-o")
        ed.type("sub")
        ed.keys("Enter")
        rows = self.status(ed, "[Error] sub/missing.txt")
        self.assertEqual(rows[BOTTOM_ROW], "sub: openFile: inappropriate type (Is a directory)")

        # The buffers opened before are still there, in order.
        ed.keys("n")
        self.status(ed, "[C] sub/missing.txt")
        ed.keys("C-Left")
        self.status(ed, "[C] b.txt")
        ed.keys("C-Left")
        self.status(ed, "[C] a.txt")

    def test_go_to_line(self):
        self.write("long.txt", "".join("line %d\n" % i for i in range(1, 201)))
        ed = self.start(["long.txt"])
        ed.keys("m", "m")
        self.status(ed, "[Line]")
        ed.type("1")
        ed.type("2")
        self.bottom(ed, "Go to line: 12")
        rows = ed.wait_for(lambda rows: " 0:11 " in rows[STATUS_ROW], what="line 12")
        self.assertEqual(rows[11], " 12 line 12")
        ed.type("0")  # line 120, recentred
        rows = ed.wait_for(lambda rows: " 0:119 " in rows[STATUS_ROW], what="line 120")
        self.assertEqual(rows[19], "120 line 120")
        ed.keys("BSpace", "BSpace", "BSpace")
        ed.wait_for(lambda rows: " 0:0 " in rows[STATUS_ROW], what="back where it opened")
        ed.type("150")
        ed.keys("Enter")
        rows = self.status(ed, "[C]")
        self.assertIn(" 0:149 ", rows[STATUS_ROW])
        # Esc puts the point back where the dialog opened.
        ed.keys("m", "m")
        ed.type("3")
        ed.wait_for(lambda rows: " 0:2 " in rows[STATUS_ROW], what="line 3")
        ed.keys("Escape")
        rows = self.status(ed, "[C]")
        ed.wait_for(lambda rows: " 0:149 " in rows[STATUS_ROW], what="the point back")

    def test_windows_1252_file_is_saved_as_utf8(self):
        shutil.copy(os.path.join(FIXTURES, "cp1252.txt"), self.path("w.txt"))
        with open(os.path.join(FIXTURES, "cp1252.txt"), "rb") as f:
            expected = f.read().decode("cp1252")
        ed = self.start(["w.txt"])
        ed.wait_for(lambda rows: rows[0].startswith("1 Le c\u0153ur"), what="the decoded text")
        ed.keys("C-s")
        self.wait_file("w.txt", expected.encode("utf-8"), mode="rb")


    def test_character_the_locale_cannot_encode_fails_the_save(self):
        text = "caf\u00e9 au lait, cr\u00e8me br\u00fbl\u00e9e\n"
        self.write("u.txt", text)
        ed = self.start(["u.txt"], lang="C")
        ed.keys("C-s")
        rows = self.status(ed, "[Error]")
        self.assertEqual(rows[BOTTOM_ROW], "u.txt: writeFile: invalid argument "
                                           "(cannot encode U+00E9 in ANSI_X3.4-1968)")
        self.assertEqual(self.read("u.txt"), text)

if __name__ == "__main__":
    unittest.main()
