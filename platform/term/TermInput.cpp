// The input thread: it waits in poll() on the terminal and on a wake-up pipe, decodes what
// arrives and hands the events over to nextInputEvent.
#include "platform/term/TermImpl.hpp"

#include "platform/io/Descriptor.hpp"
#include "platform/term/TermSignals.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <linux/futex.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvel {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t *futexWord(std::atomic<std::uint32_t> &word) {
    return reinterpret_cast<std::uint32_t *>(&word);
}

// Returns at once when word no longer holds expected; may also return early for no reason.
void futexWait(std::atomic<std::uint32_t> &word, std::uint32_t expected) {
    syscall(SYS_futex, futexWord(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWakeOne(std::atomic<std::uint32_t> &word) {
    syscall(SYS_futex, futexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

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
        // A pipe too full to take it wakes the reader all the same.
        writeAll(wakeWrite, "q");
        reader.join();
    }
    endInput("");
}

// Sequentially consistent with the caller's `sleeping` then `published`: either the caller
// sees the new value and does not sleep, or this sees it sleeping and wakes it.
void TermHandle::Impl::wakeCaller() {
    published.fetch_add(1);
    if (sleeping.load())
        futexWakeOne(published);
}

void TermHandle::Impl::publish(std::vector<InputEvent> &decoded, std::int64_t arrival) {
    if (decoded.empty())
        return; // bytes that complete no event leave the caller asleep
    {
        std::lock_guard lock(mutex);
        incoming.events.insert(incoming.events.end(), std::make_move_iterator(decoded.begin()),
                               std::make_move_iterator(decoded.end()));
        if (log)
            incoming.arrivals.insert(incoming.arrivals.end(), decoded.size(), arrival);
    }
    decoded.clear();
    wakeCaller();
}

void TermHandle::Impl::endInput(std::string error) {
    {
        std::lock_guard lock(mutex);
        if (inputEnded)
            return;
        inputEnded = true;
        inputError = std::move(error);
    }
    wakeCaller();
}

void TermHandle::Impl::readLoop() {
    std::string pending;               // the start of a sequence waiting for its remaining bytes
    std::vector<InputEvent> decoded;   // reused for every read
    std::int64_t lastRead = 0;         // when the last bytes came, for the latency log
    char buffer[4096];
    const auto wait = config.escapeWait.count();
    const int escapeWait = wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
    std::pair<std::int64_t, std::int64_t> reported = measuredDisplaySize(config);
    for (;;) {
        pollfd fds[2] = {{config.inputFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        int ready = poll(fds, 2, pending.empty() ? -1 : escapeWait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return endInput(std::string("cannot wait for input: ") + std::strerror(errno));
        }
        if (ready == 0) {
            (void)decodeInput(keys, pending, false, decoded);
            pending.clear();
            publish(decoded, lastRead);
            continue;
        }
        if (fds[1].revents & POLLIN) {
            bool quit = false, resize = false, continued = false;
            ssize_t n;
            while ((n = read(wakeRead, buffer, sizeof buffer)) > 0)
                for (ssize_t i = 0; i < n; ++i)
                    (buffer[i] == 'q' ? quit : buffer[i] == 'c' ? continued : resize) = true;
            if (quit)
                return;
            // A resize while the process was stopped sent its signal to the shell.
            auto measured = resize || continued ? measuredDisplaySize(config) : reported;
            if (resize || measured != reported) {
                reported = measured;
                resized.store(true);
                sizeStale.store(true);
                decoded.push_back(resizeEvent(measured.first, measured.second));
                publish(decoded, log ? monotonicNs() : 0);
            }
            if (continued) {
                screenLost.store(true);
                wakeCaller();
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(config.inputFd, buffer, sizeof buffer);
            if (log)
                lastRead = monotonicNs();
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return endInput(n == 0 ? "the terminal's input ended"
                                       : std::string("cannot read the terminal: ") +
                                             std::strerror(errno));
            std::string_view bytes(buffer, static_cast<std::size_t>(n));
            if (pending.empty()) {
                pending.assign(bytes.substr(decodeInput(keys, bytes, true, decoded)));
            } else {
                pending.append(bytes);
                pending.erase(0, decodeInput(keys, pending, true, decoded));
            }
            publish(decoded, lastRead);
        } else if (fds[0].revents & POLLNVAL) {
            return endInput("the terminal's input is closed");
        }
    }
}

InputEvent TermHandle::Impl::takeEvent() {
    for (;;) {
        if (takenNext < taken.events.size()) {
            if (log)
                log->taken(taken.arrivals[takenNext]);
            return std::move(taken.events[takenNext++]);
        }
        const std::uint32_t seen = published.load();
        if (seen != takenUpTo) {
            taken.events.clear();
            taken.arrivals.clear();
            takenNext = 0;
            std::lock_guard lock(mutex);
            std::swap(taken, incoming);
            // Once input has ended nothing more is published: look again on every call.
            takenUpTo = inputEnded ? seen - 1 : seen;
            if (taken.events.empty() && inputEnded)
                throw TermError(inputError.empty() ? "the terminal is closed" : inputError);
            continue;
        }
        if (screenLost.load()) {
            flush();
            continue;
        }
        sleeping.store(true);
        if (published.load() == seen)
            futexWait(published, seen);
        sleeping.store(false);
    }
}

bool TermHandle::Impl::eventWaiting() const {
    return takenNext < taken.events.size() || published.load() != takenUpTo;
}

InputEvent nextInputEvent(const TermHandle &handle) {
    auto *impl = handle.impl();
    if (!impl || !impl->open)
        throw TermError("the terminal is not open");
    impl->flushUnlessBusy();
    return impl->takeEvent();
}

} // namespace korvel
