// The full-screen terminal layer over terminfo and termios.
#pragma once

#include "platform/image/Image.hpp"
#include "platform/term/InputEvent.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace korvel {

// A failure of the terminal layer itself (no TERM, no terminfo entry, not a terminal, ...).
class TermError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TermConfig {
    std::string termName; // the terminal type, from TERM
    int inputFd = 0;
    int outputFd = 1;
    // How long the rest of an escape sequence may take to arrive before the bytes so far
    // are taken as they are (a lone ESC as the escape key).
    std::chrono::milliseconds escapeWait{25};
    // While input is already waiting (a paste), how often a frame still goes out; in between,
    // each frame drawn replaces the last unsent one. Sending every one would cost a write and
    // the terminal's own redraw per key.
    std::chrono::milliseconds burstFrameInterval{30};
};

// From the environment (TERM) and standard input and output; throws TermError
// when TERM is unset.
[[nodiscard]] TermConfig standardTermConfig();

// The open terminal. A default-constructed handle is not open (for tests of code
// that receives a handle without using it); every operation on it is a no-op and
// nextInputEvent throws TermError.
class TermHandle {
public:
    TermHandle() = default;
    [[nodiscard]] bool isOpen() const { return impl_ != nullptr; }
    struct Impl;
    explicit TermHandle(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    [[nodiscard]] Impl* impl() const { return impl_.get(); }

private:
    std::shared_ptr<Impl> impl_;
};

// Raw mode (no echo, no canonical input, no key signals, no flow control), the alternate
// screen and keypad transmit mode; throws TermError naming the cause on failure. The
// previous state is restored by closeTerminal, and also when the process ends through a
// signal or an uncaught exception, or is stopped; when it continues, the terminal is taken
// again and the last picture drawn whole.
[[nodiscard]] TermHandle openTerminal(const TermConfig& config);
void closeTerminal(TermHandle& handle);

// Shows a picture, writing only the cells that differ from the last one shown.
void drawPicture(const TermHandle& handle, const TermPicture& picture);
void revealCursor(const TermHandle& handle);
// A position outside the display is ignored.
void placeCursor(const TermHandle& handle, std::int64_t column, std::int64_t row);
// Blocks until the next event arrives (key, resize, ...).
[[nodiscard]] InputEvent nextInputEvent(const TermHandle& handle);
// (columns, rows) of the open display.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> displaySize(const TermHandle& handle);

// (columns, rows) of the process's own terminal, as opening it with standardTermConfig
// would report, without disturbing a connection that is already open. Throws TermError
// when TERM is unset or unknown, or when there is no terminal.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> terminalSize();

} // namespace korvel
