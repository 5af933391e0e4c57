"""Opening files on the real binary when the system stands in the way. A FIFO without a writer
and a lack of memory end the program at start-up with one line on standard error, and in the
Open dialog are an error on the bottom line with every buffer kept, as is a terminal; a FIFO
with a writer is read to its end, and without a thread to spare files open all the same."""

import fcntl
import os
import struct
import subprocess
import termios
import time
import unittest

from harness import KORVEL_BIN, EditorTestCase

STATUS_ROW = 38
BOTTOM_ROW = 39
AS_LIMIT = 600 * 1000 * 1000  # bytes of address space, far below the 1 GiB file
AS_FILE = 1 << 30
# The allocation fails; on a machine with little memory free the file is refused first.
AS_FAILURE = ("big.txt: openFile: resource exhausted (Cannot allocate memory)",
              "big.txt: openFile: resource exhausted (larger than the memory available)")
FIFO_FAILURE = "fifo: openFile: resource vanished (no writer)"
RUN_AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


class Opening(EditorTestCase):

    def start(self, args, **kw):
        ed = self.editor(args, **kw)
        self.addCleanup(ed.close)
        ed.wait_for(lambda rows: rows[STATUS_ROW].startswith("["), what="the status line")
        return ed

    def status(self, ed, text):
        return ed.wait_for(lambda rows: rows[STATUS_ROW].startswith(text), what="status %r" % text)

    def open_file(self, ed, path):
        ed.keys("C-o")
        ed.wait_for(lambda rows: rows[BOTTOM_ROW] == "Open:", what="the Open dialog")
        ed.type(path)
        ed.keys("Enter")

    def edit_first_buffer(self, ed):
        """Types into a.txt and leaves it unsaved."""
        ed.keys("u", "u")
        ed.type("unsaved ")
        ed.keys("Escape")
        self.status(ed, "[C] a.txt+")

    def expect_error_and_buffer_kept(self, ed, failure):
        rows = self.status(ed, "[Error] a.txt+")
        self.assertIn(rows[BOTTOM_ROW], failure if isinstance(failure, tuple) else (failure,))
        ed.keys("n")  # any key leaves Error mode
        rows = self.status(ed, "[C] a.txt+ (a.txt)")
        self.assertEqual(rows[0], "1 unsaved first")
        self.assertEqual(rows[BOTTOM_ROW], "")

    def expect_startup_failure(self, ed, failure):
        self.assertEqual(ed.wait_exit(timeout=20), 1)
        failures = failure if isinstance(failure, tuple) else (failure,)
        self.assertIn(ed.stderr(), ["korvel: %s\n" % f for f in failures])
        self.assertTrue(ed.stty_restored())

    def big_sparse_file(self):
        with open(self.path("big.txt"), "wb") as f:
            f.truncate(AS_FILE)  # all NUL bytes: plain ASCII, read without the detector

    def test_fifo_without_writer(self):
        os.mkfifo(self.path("fifo"))
        started = time.time()
        ed = self.editor(["fifo"])
        self.addCleanup(ed.close)
        self.expect_startup_failure(ed, FIFO_FAILURE)
        self.assertLess(time.time() - started, 10)

        self.write("a.txt", "first\n")
        ed = self.start(["a.txt"])
        self.edit_first_buffer(ed)
        self.open_file(ed, "fifo")
        self.expect_error_and_buffer_kept(ed, FIFO_FAILURE)

    def test_fifo_with_a_writer_is_read_to_its_end(self):
        os.mkfifo(self.path("fifo"))
        # The writer's end stays open until the editor has taken what was sent.
        writer = os.open(self.path("fifo"), os.O_RDWR)
        os.write(writer, b"sent\nthrough\n")
        ed = self.editor(["fifo"])
        self.addCleanup(ed.close)
        deadline = time.time() + 10
        while self.unread(writer) > 0 and time.time() < deadline:
            time.sleep(0.02)
        os.close(writer)
        rows = ed.wait_for(lambda rows: rows[0] == "1 sent", what="the text sent")
        self.assertEqual(rows[1], "2 through")
        self.assertTrue(rows[STATUS_ROW].startswith("[C] fifo  (fifo)"), rows[STATUS_ROW])

    def test_terminal_is_refused(self):
        # Its own terminal: reading it would wait for keys for good.
        self.write("a.txt", "first\n")
        ed = self.start(["a.txt"])
        self.edit_first_buffer(ed)
        self.open_file(ed, "/dev/tty")
        self.expect_error_and_buffer_kept(ed, "/dev/tty: openFile: inappropriate type (a terminal)")

    @staticmethod
    def unread(fd):
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]

    def test_no_thread_to_spare(self):
        # The limit on processes binds an ordinary user only. It is set once the editor runs,
        # so that its terminal has its input thread and loading has none; as the same user,
        # since root here may lack the capability to set another user's limits.
        os.chmod(self.tmp, 0o755)
        self.write("a.txt", "first\n")
        self.write("cafe.txt", "caf\u00e9 cr\u00e8me\n")
        with open(self.path("large.txt"), "w") as f:
            f.write("gr\u00fc\u00dfe \U0001F600 line\n" * (1 << 20))
        ed = self.start(RUN_AS_NOBODY[1:] + [KORVEL_BIN, "a.txt"], binary=RUN_AS_NOBODY[0])
        subprocess.run(RUN_AS_NOBODY + ["prlimit", "--pid", str(self.editor_pid(ed)), "--nproc=1:1"],
                       check=True)
        self.edit_first_buffer(ed)
        self.open_file(ed, "cafe.txt")
        rows = self.status(ed, "[C] cafe.txt  (cafe.txt)")
        self.assertEqual(rows[0], "1 caf\u00e9 cr\u00e8me")
        self.open_file(ed, "large.txt")
        rows = self.status(ed, "[C] large.txt  (large.txt)")
        self.assertEqual(rows[0].split(None, 1), ["1", "gr\u00fc\u00dfe \U0001F600 line"])
        ed.keys("C-Left", "C-Left")
        rows = self.status(ed, "[C] a.txt+ (a.txt)")
        self.assertEqual(rows[0], "1 unsaved first")

    def test_no_memory_to_spare(self):
        self.big_sparse_file()
        ed = self.editor(["--as=%d" % AS_LIMIT, KORVEL_BIN, "big.txt"], binary="prlimit")
        self.addCleanup(ed.close)
        self.expect_startup_failure(ed, AS_FAILURE)

        self.write("a.txt", "first\n")
        ed = self.start(["--as=%d" % AS_LIMIT, KORVEL_BIN, "a.txt"], binary="prlimit")
        self.edit_first_buffer(ed)
        self.open_file(ed, "big.txt")
        self.expect_error_and_buffer_kept(ed, AS_FAILURE)
        # The memory of the failed read was given back: a file that fits still opens.
        self.write("b.txt", "second\n")
        self.open_file(ed, "b.txt")
        rows = self.status(ed, "[C] b.txt  (b.txt)")
        self.assertEqual(rows[0], "1 second")

    def editor_pid(self, ed):
        """The editor's process: the only child of the shell that runs it in the pane."""
        shell = ed._tmux("display-message", "-p", "-t", "main", "#{pane_pid}").stdout.strip()
        with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
            children = f.read().split()
        self.assertEqual(len(children), 1, children)
        return int(children[0])


if __name__ == "__main__":
    unittest.main()
