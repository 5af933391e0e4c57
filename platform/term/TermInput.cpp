// Input: the caller's thread waits in poll() on the terminal and on the wake-up pipe, and
// decodes what arrives. Waiting on the same thread that draws saves a thread hand-off per key.
#include "platform/term/TermImpl.hpp"

#include "platform/term/TermSignals.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace korvel {
namespace {

// How long the rest of an escape sequence may take to arrive before the bytes so far are
// taken as they are (a lone ESC as the escape key).
constexpr std::int64_t kEscapeWaitNs = 25'000'000;

} // namespace

void TermHandle::Impl::startReader() {
    WakePipe pipe = wakePipe();
    wakeRead = pipe.readFd;
    wakeWrite = pipe.writeFd;
    char stale[64];
    while (read(wakeRead, stale, sizeof stale) > 0) {
    }
}

void TermHandle::Impl::stopReader() {
    inputEnded = true;
}

void TermHandle::Impl::push(std::vector<InputEvent> decoded, std::int64_t arrival) {
    for (auto &e : decoded) {
        events.push_back(std::move(e));
        if (log)
            arrivals.push_back(arrival);
    }
}

void TermHandle::Impl::endInput(std::string error) {
    inputError = std::move(error);
    inputEnded = true;
}

void TermHandle::Impl::readInput() {
    // The escape wait counts from the last bytes read, however long drawing took since.
    // Once it has run out, bytes that came later do not join the ones waiting.
    int timeout = -1;
    if (!pending.empty()) {
        const std::int64_t left = kEscapeWaitNs - (monotonicNs() - lastRead);
        timeout = left <= 0 ? -2 : static_cast<int>((left + 999'999) / 1'000'000);
    }
    pollfd fds[2] = {{config.inputFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    int ready = timeout == -2 ? 0 : poll(fds, 2, timeout);
    if (ready < 0) {
        if (errno != EINTR)
            endInput(std::string("cannot wait for input: ") + std::strerror(errno));
        return;
    }
    if (ready == 0) {
        push(decodeInput(keys, pending, false).events, lastRead);
        pending.clear();
        return;
    }
    char buffer[4096];
    if (fds[1].revents & POLLIN) {
        bool resize = false;
        ssize_t n;
        while ((n = read(wakeRead, buffer, sizeof buffer)) > 0)
            resize = true;
        if (resize) {
            resized.store(true);
            sizeStale.store(true);
            auto [width, height] = windowSizeOf(config.outputFd);
            if (width <= 0 || height <= 0)
                std::tie(width, height) = windowSizeOf(config.inputFd);
            push({resizeEvent(width, height)}, log ? monotonicNs() : 0);
        }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = read(config.inputFd, buffer, sizeof buffer);
        lastRead = monotonicNs();
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            endInput(n == 0 ? "the terminal's input ended"
                            : std::string("cannot read the terminal: ") + std::strerror(errno));
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        DecodedInput decoded = decodeInput(keys, pending, true);
        pending = std::move(decoded.leftover);
        push(std::move(decoded.events), lastRead);
    } else if (fds[0].revents & POLLNVAL) {
        endInput("the terminal's input is closed");
    }
}

InputEvent nextInputEvent(const TermHandle &handle) {
    auto *impl = handle.impl();
    if (!impl || !impl->open)
        throw TermError("the terminal is not open");
    impl->flush();
    while (impl->events.empty() && !impl->inputEnded)
        impl->readInput();
    if (impl->events.empty())
        throw TermError(impl->inputError.empty() ? "the terminal is closed" : impl->inputError);
    InputEvent event = std::move(impl->events.front());
    impl->events.pop_front();
    if (impl->log) {
        impl->log->taken(impl->arrivals.front());
        impl->arrivals.pop_front();
    }
    return event;
}

} // namespace korvel
