// The optional log of when each key was read and when its frame was written.
#include "platform/term/TermLog.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace korvel {

namespace {

// Enough for a long benchmark; events past it are not recorded.
constexpr std::size_t kLogCapacity = std::size_t(1) << 18;

} // namespace

std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The seconds are widened before multiplying, so the product is 64-bit: 2 s and 5 ns give
    // 2000000005.
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::unique_ptr<TermLog> TermLog::fromEnvironment() {
    const char *path = std::getenv("KORVEL_TERM_LOG");
    if (path == nullptr || *path == '\0')
        return nullptr;
    return std::make_unique<TermLog>(path, kLogCapacity);
}

TermLog::TermLog(std::string path, std::size_t capacity)
    : path_(std::move(path)), capacity_(capacity) {
    entries_.reserve(capacity_);
}

void TermLog::taken(std::int64_t arrival) {
    // A dropped event leaves unpaired_ alone too, so the count never exceeds the entries stored
    // and the subtraction in framed cannot wrap.
    if (entries_.size() >= capacity_)
        return;
    entries_.push_back(Entry{arrival, 0, 0});
    ++unpaired_;
}

void TermLog::framed(std::int64_t written, std::size_t bytes) {
    // Entries waiting for a frame are the newest ones: with 5 stored and 2 unpaired, indexes 3 and
    // 4 get the same time and size. With none unpaired the loop does nothing.
    for (std::size_t i = entries_.size() - unpaired_; i < entries_.size(); ++i) {
        entries_[i].written = written;
        entries_[i].bytes = static_cast<std::int64_t>(bytes);
    }
    unpaired_ = 0;
}

bool TermLog::save() {
    std::FILE *f = std::fopen(path_.c_str(), "w");
    if (f == nullptr)
        return false;
    bool ok = std::fputs("# arrival_ns written_ns bytes\n", f) >= 0;
    for (const Entry &e : entries_)
        ok = ok &&
             std::fprintf(f, "%lld %lld %lld\n", static_cast<long long>(e.arrival),
                          static_cast<long long>(e.written), static_cast<long long>(e.bytes)) > 0;
    // fclose comes first so that the file is closed even after a failed write; it also reports
    // errors from flushing buffered lines.
    return std::fclose(f) == 0 && ok;
}

} // namespace korvel
