"""The terminal layer in a real terminal: term_probe opens it inside tmux, shows a known
picture, reports the keys it reads, and must leave the terminal as it found it, also when
it is killed."""

import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import Editor, have_tmux  # noqa: E402

BUILD = os.environ.get("KORVEL_BUILD", "")
PROBE = os.path.join(BUILD, "tests", "term_probe", "term_probe")


def wait_until(predicate, timeout=10.0, what="condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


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


if __name__ == "__main__":
    unittest.main()
