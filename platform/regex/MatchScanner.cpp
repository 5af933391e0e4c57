// Scanning a long text for matches in windows, within one search step's time budget.
#include "platform/regex/MatchScanner.hpp"

#include "platform/text/LocaleEncoding.hpp"
#include "platform/text/Utf8.hpp"
#include "platform/regex/PatternCode.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace korvel {

namespace {

using Clock = std::chrono::steady_clock;

// The engine's backtracking count is per start position. One engine call tries at most
// ScanSizes::startsPerCall positions, each up to this many steps; ordinary patterns need a
// few dozen steps a position, and a call stays within about 16 ms even when all need more.
constexpr std::uint32_t kStepsPerPosition = 512;
// A position that needs more is tried alone with four times the steps, and so on, for as
// long as the budget lasts. A step of the engine takes 10 to 20 ns.
constexpr std::uint32_t kEscalation = 4;
constexpr std::int64_t kNanosPerStep = 10;
// Each byte copied for a scan adds to the budget: a plain scan of any length, at a fifth of a
// nanosecond a byte or so, goes through; a slow pattern copies little.
constexpr std::int64_t kBytesPerNano = 2;
// The clock is read after this many calls or positions, whichever comes first; and inside a
// call that has callouts, at every this many of them (one comes before every item).
constexpr int kCallsPerCheck = 64;
constexpr std::int64_t kPositionsPerCheck = 2048;
constexpr int kCalloutsPerCheck = 1024;
// Windows start small, since most scans stop within a screenful, and double as a scan goes
// on (ScanSizes). Only a match that spans more than kMaxWindowBytes ends a scan early.
constexpr std::size_t kMaxWindowBytes = std::size_t{64} << 20;
constexpr std::size_t kSparedBytes = std::size_t{8} << 20;

class Budget {
public:
    explicit Budget(std::chrono::nanoseconds allowance) : deadline_(Clock::now() + allowance) {}

    // After an engine call that tried up to `positions` start positions.
    void spent(std::int64_t positions) {
        ++calls_;
        positions_ += positions;
        if (calls_ >= kCallsPerCheck || positions_ >= kPositionsPerCheck)
            check();
    }
    void check() {
        calls_ = 0;
        positions_ = 0;
        if (Clock::now() >= deadline_)
            out_ = true;
    }
    void stop() { out_ = true; }
    // At a callout inside an engine call: whether to abandon the call.
    bool due() {
        if (++callouts_ >= kCalloutsPerCheck) {
            callouts_ = 0;
            check();
        }
        return out_;
    }
    void extend(std::chrono::nanoseconds more) {
        deadline_ = std::max(deadline_, Clock::now() + more);
        out_ = false;
    }
    void credit(std::size_t bytes) {
        deadline_ += std::chrono::nanoseconds(static_cast<std::int64_t>(bytes) / kBytesPerNano);
    }
    [[nodiscard]] bool out() const { return out_; }

    // The steps one more attempt may take without running far past the deadline.
    [[nodiscard]] std::uint32_t stepsLeft() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline_ - Clock::now());
        const std::int64_t steps = left.count() / kNanosPerStep;
        return static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(steps, 0, std::numeric_limits<std::uint32_t>::max()));
    }

private:
    Clock::time_point deadline_;
    int calls_ = 0;
    std::int64_t positions_ = 0;
    int callouts_ = 0;
    bool out_ = false;
};

int abandonWhenDue(pcre2_callout_block *, void *budget) {
    return static_cast<Budget *>(budget)->due() ? PCRE2_ERROR_CALLOUT : 0;
}


// A place in the text: a character and, where the locale's encoding gives it several bytes
// and the engine stopped inside it, the byte within.
struct Pos {
    std::int64_t ch = 0;
    std::int64_t in = 0;
    auto operator<=>(const Pos &) const = default;
};

// Buffers of finished windows, kept for the next step so that its windows reuse pages the
// system has already handed out.
std::vector<std::string> &sparedBuffers() {
    thread_local std::vector<std::string> spared;
    return spared;
}

std::string takeBuffer() {
    auto &spared = sparedBuffers();
    if (spared.empty())
        return {};
    std::string b = std::move(spared.back());
    spared.pop_back();
    return b;
}

void spareBuffer(std::string b) {
    auto &spared = sparedBuffers();
    // A window grown for a very long match is given back.
    if (b.capacity() <= kSparedBytes && spared.size() < 4) {
        b.clear();
        spared.push_back(std::move(b));
    }
}

// Characters [first, last) of the text as the engine's subject, in UTF-8 or in the locale's
// encoding.
class Window {
public:
    Window() : bytes_(takeBuffer()) {}
    ~Window() { spareBuffer(std::move(bytes_)); }
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    void fill(const CompiledPattern::Compiled &c, const MatchSubject &subject, std::int64_t first,
              std::int64_t last) {
        first_ = first;
        last_ = last;
        bytes_.clear();
        pieces_.clear();
        charStarts_.clear();
        hint_ = 0;
        std::int64_t ch = first;
        if (c.utf) {
            // At least a byte a character: one allocation for most windows, none once the
            // buffer has been this large.
            bytes_.reserve(static_cast<std::size_t>(last - first));
            subject.pieces(first, last, [&](std::string_view text, std::int64_t chars) {
                pieces_.push_back(
                    Piece{bytes_.size(), ch, text.size() == static_cast<std::size_t>(chars)});
                bytes_.append(text);
                ch += chars;
            });
            return;
        }
        std::string utf8;
        subject.pieces(first, last,
                       [&](std::string_view text, std::int64_t) { utf8.append(text); });
        EncodedText encoded = encodeLenient(c.codeset, utf8);
        bytes_ = std::move(encoded.bytes);
        if (encoded.charBytes.empty())
            return;
        charStarts_.reserve(encoded.charBytes.size() + 1);
        std::size_t at = 0;
        for (std::uint8_t n : encoded.charBytes) {
            charStarts_.push_back(at);
            at += n;
        }
        charStarts_.push_back(at);
    }

    [[nodiscard]] std::int64_t first() const { return first_; }
    [[nodiscard]] std::int64_t last() const { return last_; }
    [[nodiscard]] std::string_view bytes() const { return bytes_; }

    [[nodiscard]] std::size_t byteOf(Pos p) const {
        if (oneBytePerChar())
            return static_cast<std::size_t>(p.ch - first_ + p.in);
        if (!pieces_.empty())
            return utf8Byte(p.ch);
        return charStarts_[static_cast<std::size_t>(p.ch - first_)] +
               static_cast<std::size_t>(p.in);
    }

    [[nodiscard]] Pos posOf(std::size_t b) const {
        if (oneBytePerChar())
            return Pos{first_ + static_cast<std::int64_t>(b), 0};
        if (!pieces_.empty())
            return Pos{utf8Char(b), 0};
        auto it = std::upper_bound(charStarts_.begin(), charStarts_.end(), b) - 1;
        return Pos{first_ + (it - charStarts_.begin()), static_cast<std::int64_t>(b - *it)};
    }

    // The last byte at or before b where the engine may start a match: in UTF-8 the JIT's
    // offset limit is only exact on a character's first byte.
    [[nodiscard]] std::size_t startAtOrBefore(std::size_t b) const {
        if (!pieces_.empty())
            while (b > 0 && b < bytes_.size() && isContinuationByte(bytes_[b]))
                --b;
        return b;
    }

    // The next place an unanchored search can start at after p. The window's end has no
    // character of its own to step through.
    [[nodiscard]] Pos after(Pos p) const {
        if (charStarts_.empty() || p.ch >= last_)
            return Pos{p.ch + 1, 0};
        const auto i = static_cast<std::size_t>(p.ch - first_);
        const auto bytes = static_cast<std::int64_t>(charStarts_[i + 1] - charStarts_[i]);
        return p.in + 1 < bytes ? Pos{p.ch, p.in + 1} : Pos{p.ch + 1, 0};
    }

private:
    struct Piece {
        std::size_t byte = 0;
        std::int64_t ch = 0;
        bool ascii = false;
    };

    // Mostly so: then bytes and characters are one subtraction apart.
    [[nodiscard]] bool oneBytePerChar() const {
        return bytes_.size() == static_cast<std::size_t>(last_ - first_) && charStarts_.empty();
    }

    // The piece holding character or byte `key` (the last one for the window's end). Lookups
    // mostly go forward, so the last piece found and the one after it are tried first.
    template <class Key> [[nodiscard]] std::size_t pieceOf(Key key, Key Piece::*field) const {
        auto holds = [&](std::size_t i) {
            return pieces_[i].*field <= key &&
                   (i + 1 == pieces_.size() || pieces_[i + 1].*field > key);
        };
        for (std::size_t i = hint_; i < pieces_.size() && i <= hint_ + 1; ++i)
            if (holds(i))
                return hint_ = i;
        auto it = std::upper_bound(pieces_.begin(), pieces_.end(), key,
                                   [field](Key k, const Piece &p) { return k < p.*field; });
        return hint_ = static_cast<std::size_t>(it - pieces_.begin()) - 1;
    }

    [[nodiscard]] std::size_t utf8Byte(std::int64_t ch) const {
        if (ch >= last_)
            return bytes_.size();
        const Piece &p = pieces_[pieceOf(ch, &Piece::ch)];
        if (p.ascii)
            return p.byte + static_cast<std::size_t>(ch - p.ch);
        return p.byte + utf8ByteOffset(std::string_view(bytes_).substr(p.byte), ch - p.ch);
    }
    [[nodiscard]] std::int64_t utf8Char(std::size_t b) const {
        if (b >= bytes_.size())
            return last_;
        const Piece &p = pieces_[pieceOf(b, &Piece::byte)];
        if (p.ascii)
            return p.ch + static_cast<std::int64_t>(b - p.byte);
        return p.ch + utf8Length(std::string_view(bytes_).substr(p.byte, b - p.byte));
    }

    std::string bytes_;
    std::int64_t first_ = 0;
    std::int64_t last_ = 0;
    std::vector<Piece> pieces_;           // UTF-8: where each piece of the subject begins
    std::vector<std::size_t> charStarts_; // other encodings, when some character takes
                                          // several bytes: where each begins, and the end
    mutable std::size_t hint_ = 0;
};

} // namespace

struct MatchSession::Engine {
    Engine(const CompiledPattern &p, std::chrono::nanoseconds allowance, ScanSizes s)
        : pattern(p), sizes(s), budget(allowance), memory(p.compiled().code.get()) {
        if (!memory.ok())
            budget.stop();
        else if (code().watched)
            pcre2_set_callout(memory.context.get(), &abandonWhenDue, &budget);
    }

    [[nodiscard]] const CompiledPattern::Compiled &code() const { return pattern.compiled(); }

    CompiledPattern pattern;
    ScanSizes sizes;
    Budget budget;
    MatchMemory memory;

    // A pattern that depends on where a search starts is matched as findAllMatches does, over
    // the whole stretch at once; each stretch's matches are kept for every scan of it. Its
    // engine calls can run long, so they use the code with callouts, which end them when the
    // budget is spent.
    struct Listing {
        const MatchSubject *subject = nullptr;
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::vector<ScanMatch> matches;
        std::unique_ptr<MatchScanner::Scan> scan; // finds more of them on demand
        bool done = false;

        // Whether matches[i] exists, finding it if need be.
        bool has(std::size_t i);
        // The first match starting at or after position.
        std::size_t firstFrom(std::int64_t position);
    };
    std::deque<Listing> listings; // scans point into it
    Listing &listing(const MatchSubject &subject, std::int64_t from, std::int64_t to);
};

// One scan: the sequence's state and the window it is read through.
struct MatchScanner::Scan {
    Scan(MatchSession::Engine &e, const MatchSubject &s, std::int64_t start, std::int64_t end,
         bool wholeSubject)
        : engine(e), subject(s), from(start), to(std::max(start, end)), whole(wholeSubject),
          span(e.sizes.firstWindow), at(Pos{start, 0}) {}

    // How a search attempt treats empty matches.
    enum class Mode { Any, NonEmpty, NonEmptyHere };

    struct Found {
        Pos start;
        Pos end;
        bool coversLineStart = false;
    };

    [[nodiscard]] const CompiledPattern::Compiled &code() const { return engine.code(); }

    // Makes the window hold p with the lookbehind before it and some text after it.
    bool place(Pos p) {
        const std::int64_t keep = std::min(code().lookbehind, p.ch - from);
        const bool loaded = filled && p.ch - keep >= window.first() &&
                            (p.ch < window.last() || window.last() == to);
        if (loaded)
            return true;
        const std::int64_t first = whole ? from : p.ch - keep;
        const std::int64_t last = whole ? to : std::min(to, p.ch + span);
        return load(first, last);
    }

    // After a partial match at p: the same start with more text after the window's end.
    bool widen(Pos p) {
        const std::int64_t first = p.ch - std::min(code().lookbehind, p.ch - from);
        const std::int64_t last = std::min(to, first + std::max(span, 2 * (window.last() - first)));
        return load(first, last);
    }

    bool load(std::int64_t first, std::int64_t last) {
        window.fill(code(), subject, first, last);
        engine.budget.credit(window.bytes().size());
        filled = true;
        span = std::min(engine.sizes.largestWindow, span * 2);
        if (!whole && window.bytes().size() > kMaxWindowBytes) {
            engine.budget.stop();
            return false;
        }
        return true;
    }

    int call(std::size_t start, std::uint32_t options, std::size_t limit, std::uint32_t steps) {
        auto *context = engine.memory.context.get();
        pcre2_set_match_limit(context, steps);
        pcre2_set_offset_limit(context, limit);
        if (code().utf)
            options |= PCRE2_NO_UTF_CHECK;
        if (window.first() > from)
            options |= PCRE2_NOTBOL;
        if (window.last() < to)
            options |= PCRE2_PARTIAL_HARD;
        const std::string_view bytes = window.bytes();
        const pcre2_code *compiled =
            whole && code().watched ? code().watched.get() : code().code.get();
        return pcre2_match(compiled, reinterpret_cast<PCRE2_SPTR>(bytes.data()), bytes.size(),
                           start, options, engine.memory.data.get(), context);
    }

    [[nodiscard]] static std::uint32_t optionsOf(Mode mode) {
        switch (mode) {
        case Mode::Any:
            return 0;
        case Mode::NonEmpty:
            return PCRE2_NOTEMPTY;
        case Mode::NonEmptyHere:
            return PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        }
        return 0;
    }

    [[nodiscard]] Found found() const {
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(engine.memory.data.get());
        const std::string_view bytes = window.bytes();
        const std::size_t s = ovector[0];
        const std::size_t e = ovector[1];
        const bool covers = e > s + 1 && std::memchr(bytes.data() + s, '\n', e - s - 1) != nullptr;
        return Found{window.posOf(s), window.posOf(e), covers};
    }

    // The first match at or after p that starts at or before limit, attempting each start in
    // turn as the engine's unanchored search does.
    std::optional<Found> search(Pos p, Mode mode, std::int64_t limit) {
        Budget &budget = engine.budget;
        const bool anchored = mode == Mode::NonEmptyHere;
        while (!budget.out() && !ended && p.ch <= limit && p.ch <= to) {
            if (!place(p))
                return std::nullopt;
            const std::size_t start = window.byteOf(p);
            const std::size_t end = window.bytes().size();
            // A start at a window's end that is not the stretch's cannot be settled yet.
            const std::size_t lastStart =
                window.last() < to ? window.startAtOrBefore(end - 1) : end;
            // The last byte where a start still counts as at character `limit`.
            const std::size_t limitStart =
                limit < window.last() ? window.startAtOrBefore(window.byteOf(Pos{limit + 1, 0}) - 1)
                                      : lastStart;
            std::size_t bound = anchored ? start : std::min(lastStart, limitStart);
            if (!whole && bound > start + engine.sizes.startsPerCall)
                bound = window.startAtOrBefore(start + engine.sizes.startsPerCall);
            // With no match up to bound, the search goes on from `next`, unless that is past
            // the limit or the stretch.
            const bool last = anchored || (limit < window.last() && bound == limitStart) ||
                              (window.last() == to && bound == end);
            const Pos next = window.posOf(bound + 1);
            const int rc =
                call(start, optionsOf(mode), bound, whole ? kWholeSteps : kStepsPerPosition);
            const std::size_t tried =
                rc >= 0 ? pcre2_get_ovector_pointer(engine.memory.data.get())[0] : bound;
            budget.spent(static_cast<std::int64_t>(std::max(tried, start) - start) + 1);
            if (rc >= 0)
                return found();
            if (rc == PCRE2_ERROR_PARTIAL) {
                // The starts before the partial match are settled.
                p = std::max(p,
                             window.posOf(pcre2_get_ovector_pointer(engine.memory.data.get())[0]));
                if (!widen(p))
                    return std::nullopt;
                continue;
            }
            if (rc == PCRE2_ERROR_CALLOUT)
                return std::nullopt; // abandoned once the budget was spent
            if (rc == PCRE2_ERROR_MATCHLIMIT && !whole) {
                std::optional<Found> one = singly(p, next, mode);
                if (one || budget.out())
                    return one;
            } else if (rc != PCRE2_ERROR_NOMATCH) {
                // Another limit, or no memory: this scan keeps what it found. Where later
                // starts are tried in windows, the step stops altogether.
                if (whole)
                    ended = true;
                else
                    budget.stop();
                return std::nullopt;
            }
            if (last)
                return std::nullopt;
            p = next;
        }
        return std::nullopt;
    }

    // Each start in [p, stop) alone, giving a start that needs more steps more of them.
    std::optional<Found> singly(Pos p, Pos stop, Mode mode) {
        Budget &budget = engine.budget;
        const std::uint32_t options = optionsOf(mode) | PCRE2_ANCHORED;
        std::uint32_t steps = kStepsPerPosition;
        while (p < stop && !budget.out()) {
            if (!place(p))
                return std::nullopt;
            const std::size_t start = window.byteOf(p);
            const int rc = call(start, options, start, steps);
            budget.spent(1);
            if (rc >= 0)
                return found();
            if (rc == PCRE2_ERROR_PARTIAL) {
                if (!widen(p))
                    return std::nullopt;
                continue;
            }
            if (rc == PCRE2_ERROR_MATCHLIMIT) {
                budget.check();
                const std::uint32_t left = budget.stepsLeft();
                if (budget.out() || steps >= left) {
                    budget.stop();
                    return std::nullopt;
                }
                steps = steps > left / kEscalation ? left : steps * kEscalation;
                continue;
            }
            if (rc != PCRE2_ERROR_NOMATCH) {
                budget.stop();
                return std::nullopt;
            }
            steps = kStepsPerPosition;
            if (mode == Mode::NonEmptyHere)
                return std::nullopt;
            p = window.after(p);
        }
        return std::nullopt;
    }

    [[nodiscard]] ScanMatch report(const Found &f) const {
        // A match that begins or ends inside a character covers all of that character.
        return ScanMatch{f.start.ch, f.end.in > 0 ? f.end.ch + 1 : f.end.ch, f.coversLineStart};
    }

    std::optional<ScanMatch> next(std::int64_t limit) {
        if (listing) {
            if (!listing->has(index) || listing->matches[index].start > limit)
                return std::nullopt;
            return listing->matches[index++];
        }
        if (code().emptyOnly && code().utf) {
            if (at.ch > std::min(limit, to))
                return std::nullopt;
            const std::int64_t p = at.ch++;
            return ScanMatch{p, p, false};
        }
        if (retry) {
            retry = false;
            if (std::optional<Found> f = search(at, Mode::NonEmptyHere, limit))
                return advance(*f);
            if (at.ch > limit || engine.budget.out())
                return std::nullopt;
            place(at);
            at = window.after(at);
        }
        std::optional<Found> f = search(at, Mode::Any, limit);
        if (!f) {
            at = std::max(at, Pos{limit + 1, 0});
            return std::nullopt;
        }
        return advance(*f);
    }

    std::optional<ScanMatch> nextNonEmpty(std::int64_t limit) {
        if (listing) {
            std::optional<ScanMatch> m = next(limit);
            while (m && m->start == m->end)
                m = next(limit);
            return m;
        }
        retry = false;
        if (code().emptyOnly)
            return std::nullopt;
        std::optional<Found> f =
            search(at, code().canMatchEmpty ? Mode::NonEmpty : Mode::Any, limit);
        if (!f) {
            at = std::max(at, Pos{limit + 1, 0});
            return std::nullopt;
        }
        return advance(*f);
    }

    ScanMatch advance(const Found &f) {
        at = f.end;
        retry = f.start == f.end;
        return report(f);
    }

    void seek(std::int64_t position) {
        if (listing) {
            index = listing->firstFrom(position);
            return;
        }
        at = Pos{std::clamp(position, from, to), 0};
        retry = false;
    }

    // The engine's own limit when a whole stretch is one subject and nothing can resume
    // later: as before the budget, one start position that needs more ends the scan.
    static constexpr std::uint32_t kWholeSteps = 1'000'000;

    MatchSession::Engine &engine;
    const MatchSubject &subject;
    std::int64_t from;
    std::int64_t to;
    bool whole;
    Window window;
    bool filled = false;
    std::int64_t span;
    Pos at;
    bool retry = false;
    bool ended = false;
    // For a pattern that depends on where a search starts: the stretch's matches, and the
    // next one this scan gives.
    MatchSession::Engine::Listing *listing = nullptr;
    std::size_t index = 0;
};

bool MatchSession::Engine::Listing::has(std::size_t i) {
    while (!done && matches.size() <= i) {
        std::optional<ScanMatch> m = scan->next(to);
        if (m)
            matches.push_back(*m);
        else
            done = true;
    }
    return i < matches.size();
}

std::size_t MatchSession::Engine::Listing::firstFrom(std::int64_t position) {
    while (!done && (matches.empty() || matches.back().start < position))
        has(matches.size());
    auto it = std::lower_bound(matches.begin(), matches.end(), position,
                               [](const ScanMatch &m, std::int64_t p) { return m.start < p; });
    return static_cast<std::size_t>(it - matches.begin());
}

MatchSession::Engine::Listing &MatchSession::Engine::listing(const MatchSubject &subject,
                                                             std::int64_t from, std::int64_t to) {
    for (Listing &l : listings)
        if (l.subject == &subject && l.from == from && l.to == to)
            return l;
    Listing &l = listings.emplace_back();
    l.subject = &subject;
    l.from = from;
    l.to = to;
    l.scan = std::make_unique<MatchScanner::Scan>(*this, subject, from, to, true);
    return l;
}

MatchSession::MatchSession(const CompiledPattern &pattern, std::chrono::nanoseconds allowance,
                           ScanSizes sizes)
    : engine_(std::make_unique<Engine>(pattern, allowance, sizes)) {}

MatchSession::~MatchSession() = default;

bool MatchSession::exhausted() const {
    return engine_->budget.out();
}

void MatchSession::extend(std::chrono::nanoseconds more) {
    engine_->budget.extend(more);
}

bool MatchSession::canMatchEmpty() const {
    return engine_->code().canMatchEmpty;
}

MatchScanner::MatchScanner(MatchSession &session, const MatchSubject &subject, std::int64_t from,
                           std::int64_t to)
    : scan_(std::make_unique<Scan>(*session.engine_, subject, from, to, false)) {
    if (session.engine_->code().startDependent)
        scan_->listing = &session.engine_->listing(subject, scan_->from, scan_->to);
}

MatchScanner::~MatchScanner() = default;

void MatchScanner::seek(std::int64_t position) {
    scan_->seek(position);
}

std::optional<ScanMatch> MatchScanner::next(std::int64_t startLimit) {
    return scan_->next(startLimit);
}

std::optional<ScanMatch> MatchScanner::nextNonEmpty(std::int64_t startLimit) {
    return scan_->nextNonEmpty(startLimit);
}

} // namespace korvel
