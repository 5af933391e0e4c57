// The size of a terminal, asked of the kernel: for an open terminal and for the process's own.
#include "platform/term/TermImpl.hpp"

#include "platform/io/Descriptor.hpp"
#include "platform/term/TermInfo.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace korvel {

std::pair<std::int64_t, std::int64_t> windowSizeOf(int fd) {
    winsize size{};
    if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0)
        return {0, 0};
    return {size.ws_col, size.ws_row};
}

std::pair<std::int64_t, std::int64_t> measuredDisplaySize(const TermConfig &config) {
    for (int fd : {config.outputFd, config.inputFd}) {
        auto size = windowSizeOf(fd);
        if (size.first > 0 && size.second > 0)
            return size;
    }
    return {80, 24};
}

std::pair<std::int64_t, std::int64_t> terminalSize() {
    const char *term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        throw TermError("the terminal type is not set (TERM is unset)");
    checkTerminfo(term);
    // Only asks the kernel: an open connection, its modes, screen and input stay untouched.
    for (int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
        if (!isatty(fd))
            continue;
        auto size = windowSizeOf(fd);
        if (size.first > 0 && size.second > 0)
            return size;
    }
    Descriptor tty(open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (tty.get() < 0)
        throw TermError("there is no terminal");
    auto size = windowSizeOf(tty.get());
    if (size.first <= 0 || size.second <= 0)
        throw TermError("the terminal reports no size");
    return size;
}

} // namespace korvel
