"""Saving on the real binary where the file system says no: a file-size limit, a directory
that takes no new file, a FIFO without a reader, and a locale that is not UTF-8."""

import os
import stat
import subprocess
import unittest

from harness import AS_NOBODY, EditorTestCase

STATUS_ROW = 38
BOTTOM_ROW = 39
NOBODY = 65534


def numbered_lines(size):
    text = "".join("line %d\n" % i for i in range(size // 5))
    return text[:size]


class Saving(EditorTestCase):

    def status(self, ed, text):
        return ed.wait_for(lambda rows: rows[STATUS_ROW].startswith(text), what="status %r" % text)

    def bottom(self, ed, text):
        return ed.wait_for(lambda rows: rows[BOTTOM_ROW] == text, what="bottom line %r" % text)

    def insert(self, ed, text):
        """Types text at the point in Editing mode and goes back to Command mode."""
        ed.keys("u", "u")
        ed.type(text)
        ed.keys("Escape")
        self.status(ed, "[C]")

    def quit_unsaved(self, ed):
        ed.keys("C-q")
        self.bottom(ed, "Really quit?")
        ed.type("yes")
        ed.keys("Enter")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertTrue(ed.stty_restored())

    def test_file_size_limit_fails_the_save_and_the_editor_goes_on(self):
        old = numbered_lines(30000)
        self.write("f.txt", old)
        ed = self.start_editor(["f.txt"], wrapper=["prlimit", "--fsize=8192", "--"])
        self.insert(ed, "typed ")
        ed.keys("C-s")
        rows = self.status(ed, "[Error]")
        self.assertEqual(rows[BOTTOM_ROW],
                         "f.txt: writeFile: resource exhausted (File too large)")
        ed.keys("Right")
        self.status(ed, "[C] f.txt+ (f.txt)")
        self.bottom(ed, "")
        self.assertEqual(self.read("f.txt"), old)
        self.assertEqual(os.listdir(self.tmp), ["f.txt"])
        self.quit_unsaved(ed)

    def test_file_in_a_directory_that_takes_no_new_file_is_saved_as_nobody(self):
        os.chmod(self.tmp, 0o755)
        d = self.path("d")
        os.mkdir(d)
        p = self.write("d/f.txt", "original\n")
        os.chmod(p, 0o644)
        os.chown(p, NOBODY, NOBODY)
        os.chown(d, NOBODY, NOBODY)
        os.chmod(d, 0o555)
        inode = os.stat(p).st_ino
        ed = self.start_editor(["d/f.txt"], wrapper=AS_NOBODY)
        self.insert(ed, "saved ")
        self.status(ed, "[C] f.txt+ (d/f.txt)")
        ed.keys("C-s")
        self.status(ed, "[C] f.txt  (d/f.txt)")
        self.assertEqual(self.read("d/f.txt"), "saved original\n")
        self.assertEqual(os.stat(p).st_ino, inode)
        self.assertEqual(os.listdir(d), ["f.txt"])
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)

    def test_save_as_a_fifo_without_reader_fails_at_once(self):
        os.mkfifo(self.path("pipe"))
        ed = self.start_editor(["fresh.txt"])
        self.insert(ed, "text")
        ed.keys("C-s")
        self.bottom(ed, "Save as:")
        ed.type("pipe")
        ed.keys("Enter")
        rows = self.status(ed, "[Error]")
        self.assertEqual(rows[BOTTOM_ROW], "pipe: openFile: resource vanished (no reader)")
        ed.keys("Escape")
        self.status(ed, "[C] fresh.txt+ (no path)")
        self.assertTrue(stat.S_ISFIFO(os.stat(self.path("pipe")).st_mode))
        self.quit_unsaved(ed)

    def test_reader_leaving_a_fifo_in_the_middle_of_a_save_fails_the_save(self):
        self.write("f.txt", numbered_lines(1 << 20))
        ed = self.start_editor(["f.txt"])
        self.status(ed, "[C] f.txt  (f.txt)")
        # The buffer's path now leads to a FIFO whose reader takes ten bytes and leaves,
        # long before the text has gone through.
        os.mkfifo(self.path("pipe"))
        os.remove(self.path("f.txt"))
        os.symlink("pipe", self.path("f.txt"))
        reader = subprocess.Popen(["head", "-c", "10", self.path("pipe")],
                                  stdout=subprocess.DEVNULL)
        ed.keys("C-s")
        rows = self.status(ed, "[Error]")
        self.assertEqual(rows[BOTTOM_ROW], "f.txt: writeFile: resource vanished (Broken pipe)")
        self.assertEqual(reader.wait(timeout=10), 0)
        ed.keys("Escape")
        self.status(ed, "[C] f.txt  (f.txt)")
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertTrue(ed.stty_restored())

    def test_latin1_locale_saves_and_searches_without_loading_a_plugin(self):
        locales = self.path("locales")
        os.mkdir(locales)
        subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1",
                        os.path.join(locales, "en_US.ISO-8859-1")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertTrue(os.path.isdir(os.path.join(locales, "en_US.ISO-8859-1")),
                        "localedef could not build en_US.ISO-8859-1")
        self.write("f.txt", "un caf\u00e9 au lait\n")
        trace = self.path("loader")
        ed = self.start_editor(["f.txt"], lang="en_US.ISO-8859-1",
                        env={"LOCPATH": locales, "LD_DEBUG": "files", "LD_DEBUG_OUTPUT": trace})
        ed.keys("s")
        ed.type("lait")
        ed.wait_for(lambda rows: " 11:0 " in rows[STATUS_ROW], what="the match")
        ed.keys("Enter")
        self.status(ed, "[C]")
        self.insert(ed, "hot ")
        self.status(ed, "[C] f.txt+ (f.txt)")
        ed.keys("C-s")
        self.status(ed, "[C] f.txt  (f.txt)")
        self.assertEqual(self.read("f.txt", "rb"), b"un caf\xe9 au hot lait\n")
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)
        logs = [n for n in os.listdir(self.tmp) if n.startswith("loader.")]
        self.assertTrue(logs)
        for name in logs:
            with open(self.path(name)) as f:
                loaded = [line for line in f if "gconv" in line]
            self.assertEqual(loaded, [])


if __name__ == "__main__":
    unittest.main()
