// Giving the terminal back when the process ends or stops without closing it, taking it
// again when the process continues, and waking the input thread on a resize. Only one
// terminal is open at a time.
#pragma once

#include <string>
#include <termios.h>

namespace korvel {

// What it takes to give the terminal back and to take it again, as opening it did.
struct TermHandover {
    int inputFd = -1;
    int outputFd = -1;
    termios saved{}; // the modes before opening
    termios raw{};   // the modes while open
    std::string giveBackBytes;
    std::string takeBytes;
};

// From now until releaseTerminal or disarmTerminalRestore:
// - a signal whose default action ends the process (one it does not ignore, or a crash),
//   an uncaught exception or exit() first gives the terminal back (giveBackBytes to
//   outputFd, inputFd's modes back to saved); a signal then takes its default action;
// - SIGTSTP, SIGTTIN and SIGTTOU give the terminal back and then stop the process as
//   their default action would;
// - SIGCONT, in the foreground, takes the terminal again (the raw modes, then takeBytes)
//   and writes 'c' to the wake-up pipe, so that the screen is drawn again.
// Returns false when restoring is armed already.
bool armTerminalRestore(const TermHandover &handover);
// Stops watching signals without giving the terminal back.
void disarmTerminalRestore();
// Gives the terminal back now, unless a stop gave it back already, and disarms.
void releaseTerminal();

// The process's wake-up pipe (non-blocking, close-on-exec), made on first use and never
// closed, so that a signal handler can always write its byte to it safely: 'w' after a
// resize, 'c' after the terminal was taken again. Throws TermError when no pipe can be made.
struct WakePipe {
    int readFd;
    int writeFd;
};
[[nodiscard]] WakePipe wakePipe();

} // namespace korvel
