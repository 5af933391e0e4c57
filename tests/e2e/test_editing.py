"""Editing from the keyboard in a real terminal: typing with smart indentation, cutting and
pasting lines, surrounding a selection, undo and redo, and leaving Editing mode."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import EditorTestCase  # noqa: E402

# With fewer than ten lines the numbers take one column and a gap: text starts at column 2.
TEXT_COLUMN = 2
# The list widget is drawn over the text from row 20 on; these tests stay above it.
STATUS_ROW = 38


class EditingTest(EditorTestCase):
    def start(self, name, content=None):
        path = self.path(name) if content is None else self.write(name, content)
        ed = self.editor([path])
        self.addCleanup(ed.close)
        ed.wait_text("[C]")
        return ed

    def text_rows(self, ed, count):
        """The first `count` text lines as shown, without their line numbers."""
        rows = ed.screen()
        return [r[TEXT_COLUMN:] for r in rows[:count]]

    def wait_rows(self, ed, expected):
        n = len(expected)
        ed.wait_for(lambda rows: [r[TEXT_COLUMN:] for r in rows[:n]] == expected,
                    what="text rows %r" % (expected,))

    def wait_mode(self, ed, badge):
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("[%s]" % badge),
                    what="mode badge %s" % badge)

    def test_typing_a_paragraph_keeps_the_indentation(self):
        ed = self.start("new.txt")
        ed.type("uu")
        self.wait_mode(ed, "E")
        ed.type("if ready:")
        ed.keys("Enter")
        ed.type("    go(1)")
        ed.keys("Enter")
        ed.type("stop")
        ed.keys("Enter")
        ed.keys("Enter")
        ed.type("end")
        ed.keys("Escape")
        self.wait_mode(ed, "C")
        self.wait_rows(ed, ["if ready:", "    go(1)", "    stop", "", "    end"])
        self.assertEqual(ed.cursor(), (TEXT_COLUMN + 7, 4))
        self.assertIn("new.txt+", ed.screen()[STATUS_ROW])

    def test_a_long_paste_arrives_whole(self):
        # Far more keys than the terminal delivers in one read: frames are held back while
        # keys wait, and none of the keys may be lost with them.
        lines = ["line %d of the paste, with some words after it" % i for i in range(2000)]
        ed = self.start("pasted.txt", "")
        ed.type("uu")
        self.wait_mode(ed, "E")
        ed.paste("\n".join(lines))
        end = "%d:%d " % (len(lines[-1]), len(lines) - 1)
        ed.wait_for(lambda rows: end in rows[STATUS_ROW], timeout=60, what="the last line")
        ed.keys("Escape")
        self.wait_mode(ed, "C")
        ed.keys("C-s")
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("[C] pasted.txt "), what="the save")
        self.assertEqual(self.read("pasted.txt"), "\n".join(lines))

    def test_cut_and_paste_whole_lines(self):
        ed = self.start("lines.txt", "one\ntwo\nthree\n")
        self.wait_rows(ed, ["one", "two", "three"])
        ed.type("ee")  # cut "one" with its newline
        self.wait_rows(ed, ["two", "three", ""])
        ed.type("tk")  # down onto "three", paste the line before it
        self.wait_rows(ed, ["two", "one", "three"])
        ed.type("j")  # copy the current line, "three", and paste it twice
        ed.type("kk")
        self.wait_rows(ed, ["two", "one", "three", "three", "three"])
        ed.type("q")  # "q" outside a selection cuts the line too
        self.wait_rows(ed, ["two", "one", "three", "three", ""])

    def test_selection_made_with_letters_is_surrounded(self):
        ed = self.start("sel.txt", "say hello world\nnext\n")
        ed.type("r")  # to the end of "say"
        ed.type("n ")  # onto "hello", start selecting
        self.wait_mode(ed, "S")
        ed.type("r")  # extend to the end of "hello"
        ed.type("(")
        self.wait_rows(ed, ["say (hello) world", "next"])
        self.wait_mode(ed, "C")
        # A line-wise selection over both lines, in brackets.
        ed.type("  t")
        self.wait_mode(ed, "SL")
        ed.type("]")
        self.wait_rows(ed, ["[say (hello) world", "next]"])

    def test_undo_and_redo_from_the_keyboard(self):
        ed = self.start("undo.txt", "alpha\n")
        ed.type("ut")
        ed.type("beta")
        ed.keys("Escape")
        # A key right behind Esc would arrive with it as one Meta key.
        self.wait_mode(ed, "C")
        self.wait_rows(ed, ["alpha", "beta", ""])
        ed.type("z")  # the typing goes first
        self.wait_rows(ed, ["alpha", "", ""])
        ed.type("z")  # then the opened line
        self.wait_rows(ed, ["alpha", ""])
        ed.type("Z")
        ed.type("Z")
        self.wait_rows(ed, ["alpha", "beta", ""])

    def test_meta_m_leaves_editing_mode(self):
        ed = self.start("meta.txt", "abc\n")
        ed.type("uN")
        self.wait_mode(ed, "E")
        ed.type("d")
        ed.keys("M-m")
        self.wait_mode(ed, "C")
        # Letters are commands again: "h" moves left instead of being typed.
        ed.type("h")
        ed.settle()
        self.assertEqual(self.text_rows(ed, 1), ["abcd"])
        self.assertEqual(ed.cursor(), (TEXT_COLUMN + 3, 0))


if __name__ == "__main__":
    unittest.main()
