// Matches of a compiled pattern in a long text, found on demand. A search step asks only for
// what it needs (the match it moves to, the matches on screen) and its scans copy the text
// in windows; all of a step's scans share one time budget, so no pattern can stall a key.
//
// A scan over the text's [from, to) gives the successive non-overlapping matches that
// findAllMatches would give for that stretch as its subject. Two facts let a step skip
// ahead soundly: the non-empty matches follow from searching only for non-empty ones, and a
// position that no non-empty match covers starts the same sequence as a fresh search there.
#pragma once

#include "platform/regex/CompiledPattern.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace korvel {

// The text a scan reads: valid UTF-8, handed out in pieces of whole characters.
class MatchSubject {
public:
    virtual ~MatchSubject() = default;
    // Calls f with the characters [from, to) in order, each piece with its character count.
    virtual void pieces(std::int64_t from, std::int64_t to,
                        const std::function<void(std::string_view, std::int64_t)> &f) const = 0;
};

struct ScanMatch {
    std::int64_t start = 0; // character positions of the text, end exclusive
    std::int64_t end = 0;
    bool coversLineStart = false; // a newline lies inside, with more of the match after it
    bool operator==(const ScanMatch &) const = default;
};

// How scans cut up their work. The defaults suit large texts; tests shrink them so that
// small texts cross many window ends.
struct ScanSizes {
    std::int64_t firstWindow = 4096; // characters copied for a scan's first window
    std::int64_t largestWindow = std::int64_t{1} << 20; // each further window doubles, up to this
    std::size_t startsPerCall = 2048;                   // start positions one engine call may try
};

// The engine's working memory and the budget of one search step, shared by its scans: an
// allowance of time, and a nanosecond more for every two bytes of text a scan copies, so
// that a plain scan of any length goes through. Once the budget is spent every scan answers "no
// further match", and an engine call that could go on for long is abandoned part-way.
class MatchSession {
public:
    MatchSession(const CompiledPattern &pattern, std::chrono::nanoseconds allowance,
                 ScanSizes sizes = {});
    ~MatchSession();
    MatchSession(const MatchSession &) = delete;
    MatchSession &operator=(const MatchSession &) = delete;

    [[nodiscard]] bool exhausted() const;
    // Lets the scans go on for at least `more` from now, even when the budget was spent.
    void extend(std::chrono::nanoseconds more);
    // Whether any position can give an empty match; if not, scans for them are not needed.
    [[nodiscard]] bool canMatchEmpty() const;

    struct Engine; // defined in the .cpp

private:
    std::unique_ptr<Engine> engine_;
    friend class MatchScanner;
};

class MatchScanner {
public:
    // The subject and the session must outlive the scanner.
    MatchScanner(MatchSession &session, const MatchSubject &subject, std::int64_t from,
                 std::int64_t to);
    ~MatchScanner();
    MatchScanner(const MatchScanner &) = delete;
    MatchScanner &operator=(const MatchScanner &) = delete;

    // Goes on as a fresh search from position; that continues the stretch's sequence exactly
    // when no non-empty match of it covers position (starts before it and ends after it).
    void seek(std::int64_t position);
    // The sequence's next match when it starts at or before startLimit; otherwise none, and
    // the scan has moved past startLimit.
    [[nodiscard]] std::optional<ScanMatch> next(std::int64_t startLimit);
    // The same for the next non-empty match, passing over empty ones.
    [[nodiscard]] std::optional<ScanMatch> nextNonEmpty(std::int64_t startLimit);

    struct Scan; // defined in the .cpp

private:
    std::unique_ptr<Scan> scan_;
};

} // namespace korvel
