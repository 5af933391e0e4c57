// Giving the terminal back when the process ends without closing it, and waking the input
// thread on a resize. Only one terminal is open at a time.
#pragma once

#include <string>
#include <termios.h>

namespace korvel {

// From now until disarmTerminalRestore, a fatal signal, an uncaught exception or exit()
// first writes restoreBytes to outputFd and sets inputFd's modes back to saved; a signal
// then takes its default action. Returns false when restoring is armed already.
bool armTerminalRestore(int inputFd, const termios &saved, int outputFd,
                        const std::string &restoreBytes);
void disarmTerminalRestore();

// The process's wake-up pipe (non-blocking, close-on-exec), made on first use and never
// closed, so that SIGWINCH can always write its byte 'w' to it safely. Throws TermError when
// no pipe can be made.
struct WakePipe {
    int readFd;
    int writeFd;
};
[[nodiscard]] WakePipe wakePipe();

} // namespace korvel
