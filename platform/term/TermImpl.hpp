// The state behind an open TermHandle, shared by the files of the terminal layer.
#pragma once

#include "platform/term/FrameWriter.hpp"
#include "platform/term/KeyDecoder.hpp"
#include "platform/term/TermLog.hpp"
#include "platform/term/Terminal.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

namespace korvel {

struct TermHandle::Impl {
    Impl(TermConfig config, TermCaps caps, KeyTable keys);
    ~Impl();
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;

    TermConfig config;
    bool open = false;

    // Output, used from the caller's thread only. What a call asks for is sent when the
    // caller next waits for input (or closes), so that one pass of drawing, showing and
    // placing the cursor goes out as one write; while input is waiting, only as often as
    // config.burstFrameInterval says.
    std::int64_t lastFlush = 0; // monotonicNs() of the last send, or of opening
    FrameWriter writer;
    CellGrid shown;      // what the screen shows; empty when unknown
    CellGrid next;       // storage for the frame being sent
    TermPicture picture; // the frame to show, when framePending; laid out only when sent
    bool framePending = false;
    CursorRequest cursor;
    bool cursorPending = false;
    std::string out;
    std::atomic<bool> resized{false};
    // The terminal was taken again after a stop: its screen is blank until drawn whole.
    std::atomic<bool> screenLost{false};
    // The display size, measured again only after a resize: asking the kernel on every
    // frame costs a system call or two per key.
    std::atomic<bool> sizeStale{true};
    std::pair<std::int64_t, std::int64_t> size{0, 0};

    // Input. The reading thread decodes each read's bytes and publishes their events as one
    // batch; nextInputEvent takes events from the batch it holds without a system call and,
    // once that is used up, swaps in the published one, sleeping on the futex word
    // `published` only when there is none. Both batches keep their storage.
    struct Batch {
        std::vector<InputEvent> events;
        std::vector<std::int64_t> arrivals; // with a latency log only: when each one arrived
    };
    KeyTable keys;
    std::thread reader;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::mutex mutex; // held only to add to or swap out `incoming`, never while waiting
    Batch incoming;          // guarded by mutex
    bool inputEnded = false; // guarded by mutex
    std::string inputError;  // guarded by mutex
    std::atomic<std::uint32_t> published{0}; // bumped after each change of the above
    std::atomic<bool> sleeping{false};       // the caller waits on `published`
    Batch taken;                             // the caller's own
    std::size_t takenNext = 0;
    std::uint32_t takenUpTo = 0; // the `published` value of the last swap
    std::unique_ptr<TermLog> log;

    void startReader();
    void stopReader();
    void readLoop();
    void publish(std::vector<InputEvent> &decoded, std::int64_t arrival);
    void endInput(std::string error);
    void wakeCaller();
    [[nodiscard]] InputEvent takeEvent();

    [[nodiscard]] std::pair<std::int64_t, std::int64_t> currentSize();
    [[nodiscard]] bool eventWaiting() const;
    void flush();
    void flushUnlessBusy();
    void shutdown();
};

// The size of the terminal behind fd, or {0, 0} when it reports none.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> windowSizeOf(int fd);
// The display size of a terminal opened with config: as its output reports it, else as its
// input does, else 80 by 24.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> measuredDisplaySize(const TermConfig &config);

} // namespace korvel
