// The input thread: it waits in poll() on the terminal and on a wake-up pipe, decodes what
// arrives and hands the events over to nextInputEvent.
#include "platform/term/TermImpl.hpp"

#include "platform/term/TermSignals.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace korvel {

void TermHandle::Impl::startReader() {
    WakePipe pipe = wakePipe();
    wakeRead = pipe.readFd;
    wakeWrite = pipe.writeFd;
    char stale[64];
    while (read(wakeRead, stale, sizeof stale) > 0) {
    }
    reader = std::thread([this] { readLoop(); });
}

void TermHandle::Impl::stopReader() {
    if (reader.joinable()) {
        char q = 'q';
        while (write(wakeWrite, &q, 1) < 0 && errno == EINTR) {
        }
        reader.join();
    }
    std::lock_guard lock(mutex);
    inputEnded = true;
    arrived.notify_all();
}

void TermHandle::Impl::push(std::vector<InputEvent> decoded, std::int64_t arrival) {
    if (decoded.empty())
        return;
    {
        std::lock_guard lock(mutex);
        for (auto &e : decoded) {
            events.push_back(std::move(e));
            if (log)
                arrivals.push_back(arrival);
        }
    }
    // Notified after unlocking, so that the woken thread does not block on the mutex.
    arrived.notify_all();
}

void TermHandle::Impl::readLoop() {
    std::string pending;       // the start of a sequence waiting for its remaining bytes
    std::int64_t lastRead = 0; // when the last bytes came, for the latency log
    char buffer[4096];
    const int escapeWait = static_cast<int>(config.escapeWait.count());
    for (;;) {
        pollfd fds[2] = {{config.inputFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        int ready = poll(fds, 2, pending.empty() ? -1 : escapeWait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::lock_guard lock(mutex);
            inputError = std::string("cannot wait for input: ") + std::strerror(errno);
            break;
        }
        if (ready == 0) {
            push(decodeInput(keys, pending, false).events, lastRead);
            pending.clear();
            continue;
        }
        if (fds[1].revents & POLLIN) {
            bool quit = false, resize = false;
            ssize_t n;
            while ((n = read(wakeRead, buffer, sizeof buffer)) > 0)
                for (ssize_t i = 0; i < n; ++i)
                    (buffer[i] == 'q' ? quit : resize) = true;
            if (quit)
                return;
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
            if (log)
                lastRead = monotonicNs();
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                std::lock_guard lock(mutex);
                inputError = n == 0
                                 ? "the terminal's input ended"
                                 : std::string("cannot read the terminal: ") + std::strerror(errno);
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            DecodedInput decoded = decodeInput(keys, pending, true);
            pending = std::move(decoded.leftover);
            push(std::move(decoded.events), lastRead);
        } else if (fds[0].revents & POLLNVAL) {
            std::lock_guard lock(mutex);
            inputError = "the terminal's input is closed";
            break;
        }
    }
    std::lock_guard lock(mutex);
    inputEnded = true;
    arrived.notify_all();
}

InputEvent nextInputEvent(const TermHandle &handle) {
    auto *impl = handle.impl();
    if (!impl || !impl->open)
        throw TermError("the terminal is not open");
    impl->flush();
    std::unique_lock lock(impl->mutex);
    impl->arrived.wait(lock, [&] { return !impl->events.empty() || impl->inputEnded; });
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
