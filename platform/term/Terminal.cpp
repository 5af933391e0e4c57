// Opening and closing the terminal, and the output side of an open one: frames, the cursor
// and the display size.
#include "platform/term/TermImpl.hpp"

#include "platform/io/Descriptor.hpp"
#include "platform/term/TermInfo.hpp"
#include "platform/term/TermSignals.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <unistd.h>

namespace korvel {
namespace {

// Reads errno when called, so nothing that may change errno can run between the failed call and
// this one.
std::string systemError(const std::string &what) {
    return what + ": " + std::strerror(errno);
}

// Works on a copy, so the caller's saved modes stay as they were for giving the terminal back.
termios rawModes(termios modes) {
    // Every key reaches the editor as typed: no echo, no line editing, no signals from
    // C-c, C-z or C-\, no flow control taking C-s and C-q, and CR kept as CR.
    modes.c_iflag &=
        ~tcflag_t{IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK};
    modes.c_lflag &= ~tcflag_t{ECHO | ECHONL | ICANON | ISIG | IEXTEN};
    modes.c_cflag = (modes.c_cflag & ~tcflag_t{CSIZE}) | CS8;
    // A read waits for at least one byte, with no timer of its own.
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// Null for a handle that was never opened and also for one whose terminal was shut down through
// another copy, since copies share one Impl.
TermHandle::Impl *openImpl(const TermHandle &handle) {
    TermHandle::Impl *impl = handle.impl();
    return impl && impl->open ? impl : nullptr;
}

} // namespace

TermHandle::Impl::Impl(TermConfig config_, TermCaps caps, KeyTable keys_)
    : config(std::move(config_)), lastFlush(monotonicNs()), writer(std::move(caps)),
      keys(std::move(keys_)) {}

TermHandle::Impl::~Impl() {
    shutdown();
}

// Skips the frame only while input waits and the last flush is recent. With an interval of 30 ms,
// a call 10 ms after that flush leaves the frame pending, and one at 30 ms sends it.
void TermHandle::Impl::flushUnlessBusy() {
    const auto interval = std::chrono::nanoseconds(config.burstFrameInterval).count();
    if (eventWaiting() && monotonicNs() - lastFlush < interval)
        return;
    flush();
}

void TermHandle::Impl::flush() {
    if (!open)
        return;
    lastFlush = monotonicNs();
    bool resent = false;
    // Reading and clearing in one step keeps a loss reported during this flush for the next one.
    if (screenLost.exchange(false)) {
        writer.forget();
        if (!framePending) { // the last frame again
            // The picture was emptied after its frame went out, so the cells last sent are used
            // again instead of rasterising. Emptying shown below then leaves render no old cells
            // to compare with.
            next = shown;
            resent = true;
            framePending = true;
        }
        shown = CellGrid{};
    }
    if (framePending) {
        if (resized.exchange(false))
            shown = CellGrid{};
        if (!resent) {
            // The size is taken here rather than in drawPicture, so a resize between the two still
            // gives a frame that fits.
            std::tie(next.width, next.height) = currentSize();
            rasteriseInto(picture, next);
            picture = TermPicture{}; // holds no images between frames
        }
        writer.render(shown, next, cursor, out);
        // What was just sent becomes the base that the next frame is compared with.
        std::swap(shown, next);
        framePending = false;
    } else if (cursorPending) {
        writer.renderCursor(cursor, shown.width, shown.height, out);
    }
    cursorPending = false;
    if (!out.empty()) {
        writeAll(config.outputFd, out); // a terminal that stopped taking output is no error
        if (log)
            log->framed(monotonicNs(), out.size());
    }
    out.clear();
}

// The last frame goes out while open is still set, because flush does nothing without it, and the
// reader stops before the terminal is given back. Clearing open makes a second call, such as the
// destructor's after closeTerminal, do nothing.
void TermHandle::Impl::shutdown() {
    if (!open)
        return;
    flush();
    stopReader();
    releaseTerminal();
    open = false;
    if (log)
        log->save(); // a debug aid: failing to write it is no reason to fail the close
}

TermConfig standardTermConfig() {
    const char *term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        throw TermError("the terminal type is not set (TERM is unset)");
    return TermConfig{term, STDIN_FILENO, STDOUT_FILENO};
}

TermHandle openTerminal(const TermConfig &config) {
    if (config.termName.empty())
        throw TermError("the terminal type is not set (TERM is empty)");
    loadTerminfo(config.termName, config.outputFd);
    if (!isatty(config.inputFd))
        throw TermError("the input is not a terminal");
    if (!isatty(config.outputFd))
        throw TermError("the output is not a terminal");
    TermCaps caps = loadTermCaps();
    if (caps.cup.empty())
        throw TermError("terminal type '" + config.termName + "' cannot move the cursor");
    // Until open is set, destroying this Impl leaves the terminal alone. So when arming fails
    // below because another terminal is open, the throw does not release that one.
    auto impl = std::make_shared<TermHandle::Impl>(config, caps, terminfoKeyTable());
    termios saved{};
    if (tcgetattr(config.inputFd, &saved) != 0)
        throw TermError(systemError("cannot read the terminal's modes"));
    TermHandover handover{config.inputFd, config.outputFd, saved, rawModes(saved),
                          // Without a screen of its own to leave, the frame would stay
                          // under the shell's next lines.
                          caps.rmkx + caps.cnorm + caps.sgr0 +
                              (caps.rmcup.empty() ? caps.clear : caps.rmcup),
                          caps.smcup + caps.smkx + caps.sgr0 + caps.clear};
    // Armed before the modes change, so that a signal arriving in between already finds the saved
    // modes to restore.
    if (!armTerminalRestore(handover))
        throw TermError("the terminal is open already");
    if (tcsetattr(config.inputFd, TCSADRAIN, &handover.raw) != 0) {
        // Disarming makes system calls that may overwrite errno, which the message still needs.
        int error = errno;
        disarmTerminalRestore();
        errno = error;
        throw TermError(systemError("cannot set the terminal's modes"));
    }
    impl->log = TermLog::fromEnvironment();
    // Set before the reader starts, or the shutdown in the catch block would return at once and
    // leave the terminal raw.
    impl->open = true;
    try {
        impl->startReader();
    } catch (...) {
        impl->shutdown();
        throw;
    }
    writeAll(config.outputFd, handover.takeBytes);
    impl->writer.forget();
    return TermHandle(impl);
}

// Closes the terminal for every copy of the handle; the other copies then act as not open.
void closeTerminal(TermHandle &handle) {
    if (auto *impl = handle.impl())
        impl->shutdown();
    handle = TermHandle();
}

// Only records the picture; flush draws it, so a second call before then replaces the first.
void drawPicture(const TermHandle &handle, const TermPicture &picture) {
    auto *impl = openImpl(handle);
    if (!impl)
        return;
    impl->picture = picture;
    impl->framePending = true;
    // The picture's cursor setting holds until the cursor calls that follow change it.
    impl->cursor.visible = picture.cursor == TermPicture::Cursor::Visible;
    // A hidden cursor keeps its old position, where revealCursor shows it again.
    if (impl->cursor.visible) {
        impl->cursor.column = picture.cursorColumn;
        impl->cursor.row = picture.cursorRow;
    }
}

void revealCursor(const TermHandle &handle) {
    if (auto *impl = openImpl(handle)) {
        impl->cursor.visible = true;
        impl->cursorPending = true;
    }
}

void placeCursor(const TermHandle &handle, std::int64_t column, std::int64_t row) {
    auto *impl = openImpl(handle);
    if (!impl)
        return;
    auto [width, height] = displaySize(handle);
    // On an 80 by 24 display, columns 0 to 79 and rows 0 to 23 pass.
    if (column < 0 || row < 0 || column >= width || row >= height)
        return;
    impl->cursor.column = column;
    impl->cursor.row = row;
    impl->cursorPending = true;
}

std::pair<std::int64_t, std::int64_t> displaySize(const TermHandle &handle) {
    auto *impl = openImpl(handle);
    if (!impl)
        return {0, 0};
    return impl->currentSize();
}

std::pair<std::int64_t, std::int64_t> TermHandle::Impl::currentSize() {
    // The flag is cleared before measuring, so a resize that sets it meanwhile causes another
    // measurement on the next call.
    if (sizeStale.exchange(false))
        size = measuredDisplaySize(config);
    return size;
}

} // namespace korvel
