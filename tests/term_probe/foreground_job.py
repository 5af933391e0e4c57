"""Runs a command as a job-control shell runs a foreground job: in a process group of its
own that owns the terminal, so that the stop signals stop it (in the group of a shell
without job control they would be discarded). Exits with the command's status, 128 plus
the signal's number when a signal ended it, after taking the terminal back.

    python3 foreground_job.py COMMAND [ARG...]
"""

import os
import signal
import sys


def main():
    tty = sys.stdin.fileno()
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        os.tcsetpgrp(tty, os.getpgrp())
        # A job-control shell gives its jobs the default actions of the stop signals, which
        # tmux's panes start with ignored; Python ignores SIGPIPE and SIGXFSZ. An ignored
        # signal would stay ignored across exec.
        for sig in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGPIPE,
                    signal.SIGXFSZ):
            signal.signal(sig, signal.SIG_DFL)
        os.execvp(sys.argv[1], sys.argv[1:])
    try:
        os.setpgid(pid, pid)
    except OSError:
        pass  # the child got there first
    _, status = os.waitpid(pid, 0)  # a stopped child is waited for on
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(tty, os.getpgrp())
    code = os.waitstatus_to_exitcode(status)
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main())
