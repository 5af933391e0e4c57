"""The terminal layer in a real terminal: term_probe opens it inside tmux, shows a known
picture, reports the keys it reads, and must leave the terminal as it found it, also when
it is killed. The editor itself must give the terminal back to every signal that ends or
stops it, and take it again when it continues."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import KORVEL_BIN, Editor, have_tmux  # noqa: E402

BUILD = os.environ.get("KORVEL_BUILD", "")
PROBE = os.path.join(BUILD, "tests", "term_probe", "term_probe")
FOREGROUND_JOB = os.path.join(os.path.dirname(__file__), "..", "term_probe", "foreground_job.py")


def wait_until(predicate, timeout=10.0, what="condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


def pane_state(editor):
    """(alternate screen on, cursor visible), as tmux sees the pane."""
    out = editor._tmux("display-message", "-p", "-t", "main", "#{alternate_on} #{cursor_flag}")
    return tuple(out.stdout.split())


def pane_stty(editor):
    """`stty -g` of the pane's terminal now, read from outside."""
    tty = editor._tmux("display-message", "-p", "-t", "main", "#{pane_tty}").stdout.strip()
    return subprocess.run(["stty", "-g", "-F", tty], check=True, stdout=subprocess.PIPE,
                          text=True).stdout


def stty_before(editor):
    with open(editor.before_file) as f:
        return f.read()


def korvel_pid(editor):
    """The editor's process among the pane's descendants."""
    def find():
        todo = [int(editor._tmux("display-message", "-p", "-t", "main", "#{pane_pid}").stdout)]
        while todo:
            pid = todo.pop()
            try:
                with open("/proc/%d/comm" % pid) as f:
                    if f.read().strip() == "korvel":
                        return pid
                with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                    todo += [int(c) for c in f.read().split()]
            except OSError:
                pass
        return None
    return wait_until(find, what="the editor's process")


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        stat = f.read()
    return stat[stat.rindex(")") + 2]


class TerminalLayerTest(unittest.TestCase):
    def setUp(self):
        if not have_tmux():
            self.skipTest("tmux is not installed")
        if not os.path.exists(PROBE):
            self.skipTest("term_probe not built: " + PROBE)

    def lines(self, path):
        try:
            with open(path, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def run_probe(self):
        keys_dir = tempfile.mkdtemp(prefix="korvel-term-")
        self.addCleanup(shutil.rmtree, keys_dir, True)
        keys = os.path.join(keys_dir, "keys")
        probe = Editor([keys], binary=PROBE)
        self.addCleanup(probe.close)
        ready = wait_until(lambda: [l for l in self.lines(keys) if l.startswith("ready")],
                           what="the probe to open the terminal")[0]
        return probe, keys, ready

    def send_and_wait(self, probe, keys, send, expected):
        count = len(self.lines(keys))
        send()
        got = wait_until(lambda: self.lines(keys)[count:], what=expected)
        self.assertEqual(got, [expected])

    def test_draws_reads_keys_and_restores(self):
        probe, keys, ready = self.run_probe()
        _, pid, size, measured = ready.split()
        self.assertEqual(size, "100x40")
        self.assertEqual(measured, "100x40")
        rows = probe.wait_text("korvel terminal probe")
        self.assertEqual(rows[2], "   korvel terminal probe")
        self.assertEqual(rows[3], "   wide \u65e5\u672c and e\u0301 keys: 0")
        self.assertEqual(probe.cursor(), (0, 5))

        for key, name in [("C-s", "ctrl-s"), ("M-m", "meta-m"), ("Escape", "esc"),
                          ("C-Right", "ctrl-right"), ("F2", "f2"), ("C-q", "ctrl-q"),
                          ("C-c", "ctrl-c"), ("C-z", "ctrl-z"), ("Enter", "enter"),
                          ("BSpace", "backspace"), ("Up", "up"), ("PageDown", "pagedown")]:
            self.send_and_wait(probe, keys, lambda: probe.keys(key), name)
        self.send_and_wait(probe, keys, lambda: probe.type("\u00e9"), "\u00e9")
        # The picture follows the keys: only the changed count is redrawn.
        probe.wait_text("keys: 13")

        # A resize reaches the probe as an event and the next picture fills the new size.
        self.send_and_wait(
            probe, keys, lambda: probe._tmux("resize-window", "-t", "main", "-x", "80", "-y", "30"),
            "resize 80x30")
        probe.keys("Left")
        rows = probe.wait_text("keys: 15")
        self.assertEqual(probe.cursor(), (0, 5))
        self.assertEqual(rows[2], "   korvel terminal probe")

        probe.type("q")
        self.assertEqual(probe.wait_exit(), 0)
        self.assertEqual(self.lines(keys)[-1], "closed")
        self.assertTrue(probe.stty_restored())
        state = probe._tmux("display-message", "-p", "-t", "main",
                            "#{alternate_on} #{cursor_flag}").stdout.split()
        self.assertEqual(state, ["0", "1"])  # main screen back, cursor visible

    def test_terminals_without_a_screen_to_leave_or_with_delays(self):
        d = tempfile.mkdtemp(prefix="korvel-term-")
        self.addCleanup(shutil.rmtree, d, True)
        path = os.path.join(d, "a.txt")
        with open(path, "w") as f:
            f.write("hello world\nsecond line\n")
        for term in ("linux", "vt100"):
            with self.subTest(term=term), Editor([path], width=80, height=24, term=term) as ed:
                rows = ed.wait_text("second line")
                # vt100's capabilities carry delays for a serial line: none may show.
                self.assertEqual(rows[0], "1 hello world")
                self.assertFalse([r for r in rows if "$<" in r], rows)
                ed.keys("C-q")
                self.assertEqual(ed.wait_exit(), 0)
                # Neither has an alternate screen: the frame is cleared, not left behind.
                self.assertEqual([r for r in ed.screen() if r], [])
                self.assertTrue(ed.stty_restored())

    def test_restores_the_terminal_when_killed(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                probe, keys, ready = self.run_probe()
                probe.wait_text("korvel terminal probe")
                os.kill(int(ready.split()[1]), sig)
                self.assertEqual(probe.wait_exit(), 128 + sig)
                self.assertTrue(probe.stty_restored())
                state = probe._tmux("display-message", "-p", "-t", "main",
                                    "#{alternate_on} #{cursor_flag}").stdout.split()
                self.assertEqual(state, ["0", "1"])
                self.assertNotIn("closed", self.lines(keys))

    def test_restores_the_terminal_after_a_crash(self):
        for key, sig in (("!", signal.SIGABRT), ("#", signal.SIGSEGV)):
            with self.subTest(signal=sig.name):
                probe, keys, ready = self.run_probe()
                probe.wait_text("korvel terminal probe")
                probe.type(key)
                self.assertEqual(probe.wait_exit(), 128 + sig)
                self.assertTrue(probe.stty_restored())
                state = probe._tmux("display-message", "-p", "-t", "main",
                                    "#{alternate_on} #{cursor_flag}").stdout.split()
                self.assertEqual(state, ["0", "1"])


# The editor ignores SIGPIPE (and SIGXFSZ), so that a failing save is an error, not the end.
ENDING_SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGINT,
                  signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGUSR1,
                  signal.SIGUSR2, signal.SIGXCPU, signal.SIGSYS, signal.SIGTRAP,
                  signal.SIGSTKFLT, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN,
                  signal.SIGRTMAX]


class EditorSignalTest(unittest.TestCase):
    def setUp(self):
        if not have_tmux():
            self.skipTest("tmux is not installed")
        if not os.path.exists(KORVEL_BIN):
            self.skipTest("korvel binary not built: " + KORVEL_BIN)
        self.tmp = tempfile.mkdtemp(prefix="korvel-signals-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.file = os.path.join(self.tmp, "text.txt")
        with open(self.file, "w") as f:
            f.write("first line\nsecond line\n")

    def start(self, job_control):
        """The editor on a small file; with job_control as a shell's foreground job, else
        in the process group of the wrapper's shell, which has no job control."""
        if job_control:
            ed = Editor([FOREGROUND_JOB, KORVEL_BIN, self.file], binary=sys.executable,
                        cwd=self.tmp)
        else:
            ed = Editor([self.file], cwd=self.tmp)
        self.addCleanup(ed.close)
        return ed

    def scribble(self, ed):
        """Writes over the pane behind the editor's back, as another program might."""
        tty = ed._tmux("display-message", "-p", "-t", "main", "#{pane_tty}").stdout.strip()
        fd = os.open(tty, os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(fd, b"\x1b[2;1Hscribbled over")
        finally:
            os.close(fd)
        ed.wait_text("scribbled over")

    def quit_and_check(self, ed):
        ed.keys("C-q")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertTrue(ed.stty_restored())
        self.assertEqual(pane_state(ed), ("0", "1"))

    def test_signals_that_end_it_give_the_terminal_back(self):
        editors = [(sig, self.start(job_control=False)) for sig in ENDING_SIGNALS]
        for sig, ed in editors:
            with self.subTest(signal=sig.name):
                ed.wait_text("second line")
                os.kill(korvel_pid(ed), sig)
                self.assertEqual(ed.wait_exit(), 128 + sig)
                self.assertTrue(ed.stty_restored())
                self.assertEqual(pane_state(ed), ("0", "1"))

    def test_a_stop_lends_the_terminal_and_the_continue_takes_it_back(self):
        for sig in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGSTOP):
            with self.subTest(signal=sig.name):
                ed = self.start(job_control=True)
                ed.wait_text("second line")
                ed.keys("t")  # a step down, away from the first frame's cursor
                screen, cursor = ed.settle(), ed.cursor()
                pid = korvel_pid(ed)
                os.kill(pid, sig)
                wait_until(lambda: process_state(pid) == "T", what="the editor to stop")
                if sig != signal.SIGSTOP:  # which cannot be caught: the terminal stays raw
                    self.assertEqual(pane_stty(ed), stty_before(ed))
                    self.assertEqual(pane_state(ed), ("0", "1"))
                self.scribble(ed)
                os.kill(pid, signal.SIGCONT)
                ed.wait_for(lambda rows: rows == screen, what="the screen drawn again")
                self.assertEqual(ed.cursor(), cursor)
                self.assertEqual(pane_state(ed)[0], "1")
                self.assertNotEqual(pane_stty(ed), stty_before(ed))
                self.quit_and_check(ed)

    def test_a_stop_outside_job_control_gives_the_terminal_back_and_takes_it_at_once(self):
        # The kernel discards a stop signal in a process group that no job-control shell
        # watches, so the editor goes on; the screen is drawn again all the same.
        ed = self.start(job_control=False)
        ed.wait_text("second line")
        screen, cursor = ed.settle(), ed.cursor()
        pid = korvel_pid(ed)
        self.scribble(ed)
        os.kill(pid, signal.SIGTSTP)
        ed.wait_for(lambda rows: rows == screen, what="the screen drawn again")
        self.assertEqual(ed.cursor(), cursor)
        self.assertNotEqual(process_state(pid), "T")
        self.assertEqual(pane_state(ed)[0], "1")
        self.assertNotEqual(pane_stty(ed), stty_before(ed))
        self.quit_and_check(ed)

    def test_ctrl_z_is_a_key_not_a_stop(self):
        ed = self.start(job_control=True)  # where a SIGTSTP would stop it
        ed.wait_text("second line")
        ed.keys("t")
        screen, cursor = ed.settle(), ed.cursor()
        ed.keys("C-z", "c")  # C-z is bound to nothing; c steps back up
        wait_until(lambda: ed.cursor() == (cursor[0], cursor[1] - 1), what="the step up")
        self.assertNotEqual(process_state(korvel_pid(ed)), "T")
        ed.keys("t")
        wait_until(lambda: ed.cursor() == cursor, what="the step down")
        self.assertEqual(ed.settle(), screen)
        self.quit_and_check(ed)


if __name__ == "__main__":
    unittest.main()
