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

// SIGWINCH writes one byte 'w' to this descriptor (the write end of a non-blocking pipe);
// -1 stops it.
void setResizeWakeFd(int fd);

} // namespace korvel
