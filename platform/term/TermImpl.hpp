// The state behind an open TermHandle, shared by the files of the terminal layer.
#pragma once

#include "platform/term/FrameWriter.hpp"
#include "platform/term/KeyDecoder.hpp"
#include "platform/term/TermLog.hpp"
#include "platform/term/Terminal.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>

namespace korvel {

struct TermHandle::Impl {
    Impl(TermConfig config, TermCaps caps, KeyTable keys);
    ~Impl();
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;

    TermConfig config;
    termios saved{};
    bool open = false;

    // Output, used from the caller's thread only. What a call asks for is sent when the
    // caller next waits for input (or closes), so that one pass of drawing, showing and
    // placing the cursor goes out as one write.
    FrameWriter writer;
    CellGrid shown; // what the screen shows; empty when unknown
    CellGrid next;  // the frame to show, when framePending
    bool framePending = false;
    CursorRequest cursor;
    bool cursorPending = false;
    std::string out;
    std::atomic<bool> resized{false};
    // The display size, measured again only after a resize: asking the kernel on every
    // frame costs a system call or two per key.
    std::atomic<bool> sizeStale{true};
    std::pair<std::int64_t, std::int64_t> size{0, 0};

    // Input: the reading thread hands events to nextInputEvent through the queue.
    KeyTable keys;
    std::thread reader;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<InputEvent> events; // guarded by mutex
    // With a latency log only: when each event in `events` arrived (guarded by mutex).
    std::unique_ptr<TermLog> log;
    std::deque<std::int64_t> arrivals;
    bool inputEnded = false; // guarded by mutex
    std::string inputError;  // guarded by mutex

    void startReader();
    void stopReader();
    void readLoop();
    void push(std::vector<InputEvent> decoded, std::int64_t arrival);

    void flush();
    void shutdown();
};

// Writes all of bytes to fd, retrying partial writes and interruptions.
bool writeAll(int fd, const std::string &bytes);

// The size of the terminal behind fd, or {0, 0} when it reports none.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> windowSizeOf(int fd);

} // namespace korvel
