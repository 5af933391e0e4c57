// A debug log of the editor-side key latency: when each input event's bytes were read from
// the terminal, and when the write of the first frame after it returned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

// The monotonic clock in nanoseconds, the clock the log's times are on.
[[nodiscard]] std::int64_t monotonicNs();

class TermLog {
public:
    struct Entry {
        std::int64_t arrival = 0; // the event's bytes read from the terminal
        std::int64_t written = 0; // the write of the frame after it returned; 0 when none
        std::int64_t bytes = 0;   // the size of that frame
    };

    // The log named by KORVEL_TERM_LOG, or null when the variable is unset or empty.
    [[nodiscard]] static std::unique_ptr<TermLog> fromEnvironment();

    TermLog(std::string path, std::size_t capacity);

    // The editor took an event that arrived at `arrival`.
    void taken(std::int64_t arrival);
    // A frame of `bytes` bytes was written at `written`: it answers every event taken since
    // the last one.
    void framed(std::int64_t written, std::size_t bytes);
    // Writes one line per event, "arrival written bytes", to the file; false on failure.
    bool save();

    [[nodiscard]] const std::vector<Entry> &entries() const { return entries_; }

private:
    std::string path_;
    std::size_t capacity_;
    std::vector<Entry> entries_; // preallocated: recording never allocates until it is full
    std::size_t unpaired_ = 0;   // the entries at the end still waiting for a frame
};

} // namespace korvel
