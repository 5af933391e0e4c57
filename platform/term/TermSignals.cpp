/*
 * Restores the terminal when the process dies and turns SIGWINCH into a byte on a pipe.
 * armTerminalRestore fills g_restore and then installs the handlers; a fatal signal,
 * std::terminate or exit all end in restoreNow, which acts once per arming. disarmTerminalRestore
 * puts the former handlers back. g_armMutex serialises arming, disarming and making the pipe,
 * while the handlers take no lock and rely on atomics.
 */
#include "platform/term/TermSignals.hpp"

#include "platform/term/Terminal.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace korvel {
namespace {

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
constexpr std::size_t kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// Everything the handlers touch is set up before they are armed, so that restoring needs
// nothing but write(2) and tcsetattr, which are async-signal-safe.
struct RestoreState {
    std::atomic<bool> armed{false};
    int inputFd = -1;
    int outputFd = -1;
    termios saved{};
    // A fixed buffer, as a signal handler must not allocate.
    char bytes[1024]{};
    std::size_t length = 0;
    struct sigaction previous[kSignalCount] {};
    std::terminate_handler previousTerminate = nullptr;
};

RestoreState g_restore;
// Stays -1 until wakePipe has made the pipe; onWinch does nothing before that.
std::atomic<int> g_wakeFd{-1};
struct sigaction g_previousWinch {};
std::mutex g_armMutex;
// Tells whether the handlers are in place, which differs from armed: restoreNow clears armed but
// leaves them installed.
bool g_installed = false; // guarded by g_armMutex

void restoreNow() {
    // The exchange lets only the first caller restore. After onTerminate has restored, for
    // instance, an abort raises SIGABRT and onFatalSignal comes here again, but finds armed false.
    if (!g_restore.armed.exchange(false))
        return;
    const char *p = g_restore.bytes;
    std::size_t left = g_restore.length;
    while (left > 0) {
        ssize_t n = write(g_restore.outputFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // Giving up on the output still leads on to tcsetattr, so the modes are set back even when
        // the bytes cannot be written.
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    tcsetattr(g_restore.inputFd, TCSADRAIN, &g_restore.saved);
}

void onFatalSignal(int signal) {
    int savedErrno = errno;
    restoreNow();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    // Delivered with its default action once this handler returns (the signal is blocked
    // while it runs); a crash signal recurs at the faulting instruction anyway.
    raise(signal);
    errno = savedErrno;
}

void onWinch(int) {
    // The handler may run between a failed call and the check of its errno, so errno has to
    // survive the write.
    int savedErrno = errno;
    int fd = g_wakeFd.load();
    if (fd >= 0) {
        char w = 'w';
        // The result is ignored because the pipe is non-blocking: a write fails with a full pipe,
        // and then enough bytes are waiting to wake the reader.
        [[maybe_unused]] ssize_t n = write(fd, &w, 1);
    }
    errno = savedErrno;
}

[[noreturn]] void onTerminate() {
    std::terminate_handler next = g_restore.previousTerminate;
    restoreNow();
    if (next)
        next();
    std::abort();
}

void restoreAtExit() {
    restoreNow();
}

} // namespace

bool armTerminalRestore(int inputFd, const termios &saved, int outputFd,
                        const std::string &restoreBytes) {
    std::lock_guard lock(g_armMutex);
    if (g_installed)
        return false;
    g_installed = true;
    static bool atExitRegistered = false;
    // An atexit registration cannot be withdrawn, so it is made once per process; after disarming
    // it finds armed false and does nothing.
    if (!atExitRegistered) {
        std::atexit(restoreAtExit);
        atExitRegistered = true;
    }
    g_restore.inputFd = inputFd;
    g_restore.outputFd = outputFd;
    g_restore.saved = saved;
    g_restore.length = std::min(restoreBytes.size(), sizeof g_restore.bytes);
    std::memcpy(g_restore.bytes, restoreBytes.data(), g_restore.length);
    // Set after every field restoreNow reads and before the handlers go in, so none of them sees a
    // half-filled state.
    g_restore.armed.store(true);

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kFatalSignals[i], &action, &g_restore.previous[i]);
    g_restore.previousTerminate = std::set_terminate(onTerminate);

    struct sigaction winch {};
    winch.sa_handler = onWinch;
    // Restartable system calls carry on after a resize instead of failing with EINTR.
    winch.sa_flags = SA_RESTART;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, &g_previousWinch);
    return true;
}

void disarmTerminalRestore() {
    std::lock_guard lock(g_armMutex);
    // Cleared before the handlers are swapped back, so a signal arriving in between no longer
    // touches the terminal.
    g_restore.armed.store(false);
    if (!g_installed)
        return;
    g_installed = false;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kFatalSignals[i], &g_restore.previous[i], nullptr);
    sigaction(SIGWINCH, &g_previousWinch, nullptr);
    std::set_terminate(g_restore.previousTerminate);
}

WakePipe wakePipe() {
    std::lock_guard lock(g_armMutex);
    static WakePipe pipe{-1, -1};
    // A failed pipe2 leaves readFd at -1, so the next call tries again.
    if (pipe.readFd < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw TermError(std::string("cannot create a pipe: ") + std::strerror(errno));
        pipe = WakePipe{fds[0], fds[1]};
        g_wakeFd.store(fds[1]);
    }
    return pipe;
}

} // namespace korvel
