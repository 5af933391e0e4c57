"""Drives the real korvel binary in a tmux pane: send keys, read the screen and the cursor.

Each Editor runs on a private tmux server, inside a small shell wrapper that records the
terminal settings before and after the run and the exit status, then keeps the pane open so
the screen left behind can still be read.
"""

import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

KORVEL_BIN = os.environ.get("KORVEL_BIN", os.path.join(os.path.dirname(__file__), "..", "..",
                                                         "build", "release", "app", "korvel"))
FIXTURES = os.environ.get("KORVEL_FIXTURES", os.path.join(os.path.dirname(__file__), "..",
                                                          "fixtures"))

_counter = 0

# Runs the editor as the unprivileged user nobody: root, as CI runs, passes every permission
# check.
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]


def have_tmux():
    return shutil.which("tmux") is not None


class Editor:
    """One editor run in its own tmux server. Use as a context manager."""

    def __init__(self, args, width=100, height=40, cwd=None, env=None, lang="C.UTF-8",
                 term="tmux-256color", binary=None, wrapper=()):
        """wrapper: a command that runs the editor, such as ["prlimit", "--fsize=8192", "--"]
        or AS_NOBODY."""
        global _counter
        _counter += 1
        self.socket = "korvel-e2e-%d-%d" % (os.getpid(), _counter)
        self.dir = tempfile.mkdtemp(prefix="korvel-e2e-")
        self.cwd = cwd or self.dir
        self.width, self.height = width, height
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g default-terminal %s\n" % term)
            f.write("set -g escape-time 0\n")
            f.write("set -g status off\n")
            f.write("set -g remain-on-exit on\n")
        binary = binary or KORVEL_BIN
        envs = {"LANG": lang, "LC_ALL": "", "TERM": term}
        envs.update(env or {})
        exports = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in envs.items())
        cmd = " ".join(shlex.quote(a) for a in list(wrapper) + [binary] + list(args))
        self.status_file = os.path.join(self.dir, "status")
        self.before_file = os.path.join(self.dir, "stty-before")
        self.after_file = os.path.join(self.dir, "stty-after")
        self.stderr_file = os.path.join(self.dir, "stderr")
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n")
            f.write("cd %s\n" % shlex.quote(self.cwd))
            f.write("export %s\n" % exports)
            f.write("stty -g > %s\n" % shlex.quote(self.before_file))
            f.write("%s 2> %s\n" % (cmd, shlex.quote(self.stderr_file)))
            f.write("echo $? > %s.tmp && mv %s.tmp %s\n" % ((shlex.quote(self.status_file),) * 3))
            f.write("stty -g > %s.tmp && mv %s.tmp %s\n" % ((shlex.quote(self.after_file),) * 3))
            f.write("exec sleep 600\n")
        os.chmod(script, 0o755)
        self._tmux("-f", conf, "new-session", "-d", "-x", str(width), "-y", str(height),
                   "-s", "main", script)

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self._tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    # Input
    def keys(self, *keys):
        """tmux key names: "C-s", "M-m", "Escape", "Enter", "F2", "Left", "C-Right", ..."""
        for k in keys:
            self._tmux("send-keys", "-t", "main", k)

    def type(self, text):
        """Literal text, one character at a time as a user would type it."""
        for ch in text:
            self._tmux("send-keys", "-t", "main", "-l", ch)

    def paste(self, text):
        """Text sent in one go, as a terminal sends a paste."""
        source = os.path.join(self.dir, "paste")
        with open(source, "w") as f:
            f.write(text)
        self._tmux("load-buffer", source)
        self._tmux("paste-buffer", "-t", "main")

    # Output
    def screen(self):
        """The pane's rows, without trailing blanks."""
        out = self._tmux("capture-pane", "-p", "-t", "main").stdout
        rows = out.split("\n")
        rows = rows[: self.height]
        return [r.rstrip() for r in rows]

    def screen_escapes(self):
        """The pane's rows with SGR escapes, for checking colours."""
        return self._tmux("capture-pane", "-p", "-e", "-t", "main").stdout.split("\n")

    def cursor(self):
        out = self._tmux("display-message", "-p", "-t", "main", "#{cursor_x} #{cursor_y}").stdout
        x, y = out.split()
        return int(x), int(y)

    def wait_for(self, predicate, timeout=10.0, what="condition"):
        """Polls until predicate(screen rows) holds; returns the rows."""
        deadline = time.time() + timeout
        rows = self.screen()
        while time.time() < deadline:
            rows = self.screen()
            if predicate(rows):
                return rows
            time.sleep(0.05)
        raise AssertionError("timed out waiting for %s; screen was:\n%s" % (what, "\n".join(rows)))

    def wait_text(self, text, timeout=10.0):
        return self.wait_for(lambda rows: any(text in r for r in rows), timeout, repr(text))

    def settle(self, timeout=5.0, quiet=0.15):
        """Waits until the screen and cursor stop changing for `quiet` seconds."""
        deadline = time.time() + timeout
        last = (self.screen(), self.cursor())
        stable_since = time.time()
        while time.time() < deadline:
            time.sleep(0.03)
            now = (self.screen(), self.cursor())
            if now != last:
                last, stable_since = now, time.time()
            elif time.time() - stable_since >= quiet:
                break
        return last[0]

    def wait_exit(self, timeout=10.0):
        """The exit status once the editor has ended."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    return int(f.read().strip())
            time.sleep(0.05)
        raise AssertionError("editor did not exit; screen was:\n%s" % "\n".join(self.screen()))

    def stderr(self):
        with open(self.stderr_file) as f:
            return f.read()

    def stty_restored(self):
        """True when the terminal settings after the run equal those before it."""
        with open(self.before_file) as f:
            before = f.read()
        deadline = time.time() + 5
        while not os.path.exists(self.after_file) and time.time() < deadline:
            time.sleep(0.05)
        with open(self.after_file) as f:
            return f.read() == before


class EditorTestCase(unittest.TestCase):
    """Skips when tmux or the binary is missing; gives each test a scratch directory."""

    def setUp(self):
        if not have_tmux():
            self.skipTest("tmux is not installed")
        if not os.path.exists(KORVEL_BIN):
            self.skipTest("korvel binary not built: %s" % KORVEL_BIN)
        self.tmp = tempfile.mkdtemp(prefix="korvel-e2e-files-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def write(self, name, data, mode="w"):
        p = self.path(name)
        with open(p, mode) as f:
            f.write(data)
        return p

    def read(self, name, mode="r"):
        with open(self.path(name), mode) as f:
            return f.read()

    def editor(self, args, **kw):
        kw.setdefault("cwd", self.tmp)
        return Editor(args, **kw)

    def start_editor(self, args, **kw):
        """An editor that has drawn its status line; closed when the test ends."""
        ed = self.editor(args, **kw)
        self.addCleanup(ed.close)
        status_row = ed.height - 2
        ed.wait_for(lambda rows: rows[status_row].startswith("["), what="the status line")
        return ed
