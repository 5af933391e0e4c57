// Giving the terminal back on signals that end or stop the process, and taking it again.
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

// Faults: the kernel delivers them even to a process that ignores them.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// The other signals whose default action ends the process, besides the real-time ones;
// SIGXFSZ is the program's own business.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,  SIGPIPE,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2,
                                  SIGXCPU, SIGSTKFLT, SIGIO,   SIGPWR};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Who has the terminal: nobody is watching (free), the editor (held), or the shell, the
// terminal given back for a stop (lent).
enum Hold : int { kFree, kHeld, kLent };

// Everything the handlers touch is set up before they are armed, so that they need
// nothing but write(2), tcsetattr and the signal calls, which are async-signal-safe.
struct RestoreState {
    std::atomic<int> hold{kFree};
    int inputFd = -1;
    int outputFd = -1;
    termios saved{};
    termios raw{};
    char giveBack[1024]{};
    std::size_t giveBackLength = 0;
    char take[1024]{};
    std::size_t takeLength = 0;
    sigset_t ours{}; // every signal watched, SIGCONT and SIGWINCH aside
    struct sigaction previous[NSIG]{};
    bool watched[NSIG]{};
    std::terminate_handler previousTerminate = nullptr;
};

RestoreState g_restore;
std::atomic<int> g_wakeFd{-1};
std::mutex g_armMutex;
// Tells whether the handlers are in place, which differs from armed: restoreNow clears armed but
// leaves them installed.
bool g_installed = false; // guarded by g_armMutex

std::size_t copyBytes(char (&to)[1024], const std::string &from) {
    std::size_t length = std::min(from.size(), sizeof to);
    std::memcpy(to, from.data(), length);
    return length;
}

// Its own loop over write(2), not the io layer's writeAll: a signal handler may call only
// async-signal-safe functions, and writev is not among them.
void writeBytes(int fd, const char *p, std::size_t left) {
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void wake(char why) {
    int fd = g_wakeFd.load();
    if (fd >= 0) {
        [[maybe_unused]] ssize_t n = write(fd, &why, 1);
    }
}

void giveBack() {
    writeBytes(g_restore.outputFd, g_restore.giveBack, g_restore.giveBackLength);
    tcsetattr(g_restore.inputFd, TCSADRAIN, &g_restore.saved);
}

void restoreNow() {
    if (g_restore.hold.exchange(kFree) == kHeld)
        giveBack();
}

// After a stop that gave the terminal back; with whenHeld also when it is held, as after a
// SIGSTOP, during which the shell may have set modes of its own. Continued in the
// background, the process leaves the terminal alone: its next read stops it again.
void takeAgain(bool whenHeld) {
    pid_t group = tcgetpgrp(g_restore.inputFd);
    if (group >= 0 && group != getpgrp())
        return;
    int expected = kLent;
    if (!g_restore.hold.compare_exchange_strong(expected, kHeld) &&
        !(whenHeld && expected == kHeld))
        return;
    tcsetattr(g_restore.inputFd, TCSADRAIN, &g_restore.raw);
    writeBytes(g_restore.outputFd, g_restore.take, g_restore.takeLength);
    wake('c');
}

void takeDefaultAction(int signal) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    // Delivered with its default action once this handler returns (the signal is blocked
    // while it runs); a crash signal recurs at the faulting instruction anyway.
    raise(signal);
}

void onFatalSignal(int signal) {
    int savedErrno = errno;
    restoreNow();
    takeDefaultAction(signal);
    errno = savedErrno;
}

void onStopSignal(int signal) {
    int savedErrno = errno;
    int expected = kHeld;
    if (g_restore.hold.compare_exchange_strong(expected, kLent))
        giveBack();
    struct sigaction dfl {}, mine{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, &mine);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal); // stops here, unless the process group is orphaned: then it is discarded
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
    sigaction(signal, &mine, nullptr);
    // No SIGCONT follows a stop that did not happen.
    takeAgain(false);
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    takeAgain(true);
    errno = savedErrno;
}

void onWinch(int) {
    int savedErrno = errno;
    wake('w');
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

// A signal the process ignores stays ignored: its default action is not taken either.
void watch(int signal, void (*handler)(int), const sigset_t &mask, int flags,
           bool evenIfIgnored) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (!evenIfIgnored && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = mask;
    action.sa_flags = flags;
    sigaction(signal, &action, &g_restore.previous[signal]);
    g_restore.watched[signal] = true;
}

template <typename F> void forEachEndingSignal(F f) {
    for (int s : kCrashSignals)
        f(s, true);
    for (int s : kEndingSignals)
        f(s, false);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        f(s, false);
}

} // namespace

bool armTerminalRestore(const TermHandover &handover) {
    std::lock_guard lock(g_armMutex);
    if (g_installed)
        return false;
    g_installed = true;
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
        std::atexit(restoreAtExit);
        atExitRegistered = true;
    }
    g_restore.inputFd = handover.inputFd;
    g_restore.outputFd = handover.outputFd;
    g_restore.saved = handover.saved;
    g_restore.raw = handover.raw;
    g_restore.giveBackLength = copyBytes(g_restore.giveBack, handover.giveBackBytes);
    g_restore.takeLength = copyBytes(g_restore.take, handover.takeBytes);
    g_restore.hold.store(kHeld);

    // While one handler runs the others wait, but a stop lets SIGCONT through.
    sigset_t &ours = g_restore.ours;
    sigemptyset(&ours);
    forEachEndingSignal([&](int s, bool) { sigaddset(&ours, s); });
    for (int s : kStopSignals)
        sigaddset(&ours, s);
    sigset_t withContinue = ours;
    sigaddset(&withContinue, SIGCONT);

    forEachEndingSignal([&](int s, bool crash) { watch(s, onFatalSignal, withContinue, 0, crash); });
    for (int s : kStopSignals)
        watch(s, onStopSignal, ours, SA_RESTART, false);
    watch(SIGCONT, onContinue, withContinue, SA_RESTART, true);
    sigset_t none;
    sigemptyset(&none);
    watch(SIGWINCH, onWinch, none, SA_RESTART, true);
    g_restore.previousTerminate = std::set_terminate(onTerminate);
    return true;
}

void disarmTerminalRestore() {
    std::lock_guard lock(g_armMutex);
    g_restore.hold.store(kFree);
    if (!g_installed)
        return;
    g_installed = false;
    for (int s = 1; s < NSIG; ++s)
        if (g_restore.watched[s]) {
            sigaction(s, &g_restore.previous[s], nullptr);
            g_restore.watched[s] = false;
        }
    std::set_terminate(g_restore.previousTerminate);
}

void releaseTerminal() {
    // Signals sent to this thread meanwhile wait, and then meet their previous actions.
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &g_restore.ours, &old);
    restoreNow();
    disarmTerminalRestore();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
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
