// Incremental regular-expression search: the Find dialog and the search step it runs.
//
// A step's matches are the non-overlapping matches of the pattern in its stretch (from the
// window's first line to the end going forward, from the start to the window's last line
// going backward), but only what the step needs of them is ever found: the match it moves
// to, and the matches on the lines the frame will draw. Those few are the buffer's
// selection ranges; nothing else reads them while the dialog is open.
#include "app/Commands.hpp"
#include "app/Screen.hpp"

#include "platform/regex/CompiledPattern.hpp"
#include "platform/regex/MatchScanner.hpp"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

namespace {

// A step may also take what a plain scan of the text it copies takes (MatchSession); with the
// frame drawn after it, a key that does more than scan stays within 100 ms.
SearchBudget budget = kSearchBudget;

EditorState openFind(const EditorState &s, Direction direction) {
    EditorState r = s;
    std::int64_t point = currentBuffer(s).point;
    r.esDialog = Dialog{"Find", lazyFromString("Search: "),      LazyText{},
                        point,  EditorAction(incrementalSearch), std::nullopt};
    r._esMode = EditorMode::Interactive;
    r._esSearchContext = SearchContext{point, direction};
    return r;
}

class RopeSubject : public MatchSubject {
public:
    explicit RopeSubject(const RopeText &text) : text_(text) {}
    void pieces(std::int64_t from, std::int64_t to,
                const std::function<void(std::string_view, std::int64_t)> &f) const override {
        text_.forEachCountedChunk(from, to, f);
    }

private:
    const RopeText &text_;
};

// What the frame draws of one line: its cells from `start` up to `end` (the line is cut at
// the window's width). An empty match counts as on screen anywhere from start to end.
struct DrawnLine {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

bool meets(const ScanMatch &m, const DrawnLine &line) {
    if (m.start == m.end)
        return line.start <= m.start && m.start <= line.end;
    return m.start < line.end && m.end > line.start;
}

// The lines the text area draws of b's window.
std::vector<DrawnLine> drawnLines(const Buffer &b) {
    const RopeText &t = b.text;
    const std::int64_t newlines = newlineCount(t);
    const TextAreaLines drawn = textAreaLines(b);
    std::vector<DrawnLine> lines;
    for (std::int64_t i = drawn.top; i < drawn.end; ++i) {
        const std::int64_t start = t.lineStart(i);
        const std::int64_t stop = i < newlines ? t.lineStart(i + 1) - 1 : ropeLength(t);
        lines.push_back({start, start + std::min(stop - start, drawn.width)});
    }
    return lines;
}

// The latest non-empty matches that run from one line into the next: only one of them can
// cover a drawn line's first cell, and a screenful needs no more than one a line and a few.
class LineCrossings {
public:
    explicit LineCrossings(std::size_t keep) : keep_(keep) {}
    void add(const ScanMatch &m) {
        if (!m.coversLineStart)
            return;
        crossings_.push_back(m);
        if (crossings_.size() > keep_)
            crossings_.pop_front();
    }
    [[nodiscard]] std::optional<ScanMatch> covering(std::int64_t position) const {
        for (const ScanMatch &m : crossings_)
            if (m.start < position && position < m.end)
                return m;
        return std::nullopt;
    }

private:
    std::size_t keep_;
    std::deque<ScanMatch> crossings_;
};

// One step's scans over its stretch of the text.
class StepScan {
public:
    StepScan(MatchSession &session, const Buffer &b, std::int64_t from, std::int64_t to)
        : session_(session), subject_(b.text), from_(from), to_(to),
          main_(session, subject_, from, to), side_(session, subject_, from, to),
          crossings_(2 * static_cast<std::size_t>(std::max<std::int64_t>(b.window.height, 0)) + 4) {
    }

    // The stretch's next non-empty match starting at or before limit.
    std::optional<ScanMatch> nextNonEmpty(std::int64_t limit) {
        std::optional<ScanMatch> m = main_.nextNonEmpty(limit);
        if (m)
            crossings_.add(*m);
        return m;
    }

    // The first match at or after position, which no non-empty match covers, starting at
    // or before limit.
    std::optional<ScanMatch> firstFrom(std::int64_t position, std::int64_t limit) {
        if (position > to_)
            return std::nullopt;
        side_.seek(position);
        return side_.next(limit);
    }

    // The last empty match in [from, to], a stretch no non-empty match starts in or covers:
    // looked for in blocks that double going back from `to`.
    std::optional<ScanMatch> lastEmptyIn(std::int64_t from, std::int64_t to) {
        for (std::int64_t block = 1; to >= from && !session_.exhausted(); block *= 2) {
            const std::int64_t lo = std::max(from, to - block + 1);
            std::optional<ScanMatch> last;
            side_.seek(lo);
            while (std::optional<ScanMatch> m = side_.next(to))
                last = m;
            if (last)
                return last;
            to = lo - 1;
        }
        return std::nullopt;
    }

    // Every match on the drawn lines. A line that begins inside a match is told by the
    // non-empty matches before its start, so those are followed up to the last line's start.
    std::vector<Range> onScreen(const std::vector<DrawnLine> &lines) {
        std::vector<Range> ranges;
        if (lines.empty())
            return ranges;
        while (nextNonEmpty(lines.back().start - 1).has_value())
            continue;
        for (const DrawnLine &line : lines) {
            std::int64_t at = line.start;
            if (std::optional<ScanMatch> c = crossings_.covering(line.start)) {
                if (meets(*c, line))
                    ranges.emplace_back(c->start, c->end);
                at = c->end;
            }
            if (at > line.end)
                continue;
            side_.seek(at);
            while (std::optional<ScanMatch> m = side_.next(line.end))
                if (meets(*m, line))
                    ranges.emplace_back(m->start, m->end);
        }
        std::sort(ranges.begin(), ranges.end());
        ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
        return ranges;
    }

    [[nodiscard]] std::int64_t from() const { return from_; }
    [[nodiscard]] std::int64_t to() const { return to_; }

private:
    MatchSession &session_;
    RopeSubject subject_;
    std::int64_t from_;
    std::int64_t to_;
    MatchScanner main_; // follows the non-empty matches from the stretch's start
    MatchScanner side_; // looks at one place at a time
    LineCrossings crossings_;
};

struct Destination {
    std::optional<ScanMatch> match; // where the step moves
    bool anyMatch = false;          // whether the stretch has a match at all
};

// Forward: the first match at or after from.
Destination firstAtOrAfter(StepScan &scan, MatchSession &session, std::int64_t from) {
    Destination d;
    if (!session.canMatchEmpty()) {
        while (std::optional<ScanMatch> m = scan.nextNonEmpty(scan.to())) {
            d.anyMatch = true;
            if (m->start >= from) {
                d.match = m;
                break;
            }
        }
        return d;
    }
    // An empty match may come first. Only a non-empty match starting before from can cover
    // it; past that one, or at from itself, a fresh search gives the next match.
    std::int64_t resume = std::max(from, scan.from());
    while (std::optional<ScanMatch> m = scan.nextNonEmpty(from - 1)) {
        d.anyMatch = true;
        resume = std::max(resume, m->end);
    }
    d.match = scan.firstFrom(resume, scan.to());
    d.anyMatch = d.anyMatch || d.match || scan.firstFrom(scan.from(), from - 1).has_value();
    return d;
}

// Backward: the last match at or before from.
Destination lastAtOrBefore(StepScan &scan, MatchSession &session, std::int64_t from) {
    Destination d;
    std::optional<ScanMatch> beyond;
    while (std::optional<ScanMatch> m = scan.nextNonEmpty(scan.to())) {
        d.anyMatch = true;
        if (m->start > from) {
            beyond = m;
            break;
        }
        d.match = m;
    }
    if (!session.canMatchEmpty())
        return d;
    // After the last non-empty match at or before from, only empty ones can come up to it.
    const std::int64_t gap = d.match ? d.match->end : scan.from();
    if (std::optional<ScanMatch> empty = scan.lastEmptyIn(gap, std::min(from, scan.to())))
        d.match = empty;
    if (!d.anyMatch)
        d.anyMatch = d.match || scan.firstFrom(std::max(gap, from + 1), scan.to()).has_value();
    return d;
}

EditorState moveTo(const EditorState &s, std::vector<Range> highlighted, std::int64_t offset) {
    return onCurrentBuffer(s, [&](Buffer b) {
        b.selectionRanges = std::move(highlighted);
        return showPoint(gotoPosition(offset, b));
    });
}

// One search step. A pattern that does not compile (an unclosed group while it is being
// typed) is a pattern without matches. `mayWrap` is false on the run after a wrap-around,
// which scans the whole text and so cannot wrap again. When the budget runs out, the step
// keeps what it found, and a step that found nothing is one without matches.
EditorState searchStep(const EditorState &s, const std::optional<CompiledPattern> &pattern,
                       MatchSession *session, bool mayWrap) {
    const Dialog &d = *s.esDialog;
    if (!pattern || !session)
        return moveTo(s, {}, d.dPoint);
    const Buffer &b = currentBuffer(s);
    const RopeText &t = b.text;
    const auto [from, direction] = s._esSearchContext;
    const bool forward = direction == Direction::Forward;

    std::int64_t first = 0;
    std::int64_t last = t.length();
    if (forward) {
        first = b.window.top <= 0 ? 0 : t.lineStart(b.window.top);
    } else {
        const std::int64_t lines = b.window.top + b.window.height;
        last = lines <= 0 ? 0 : t.lineStart(lines);
    }
    StepScan scan(*session, b, first, last);
    const Destination to =
        forward ? firstAtOrAfter(scan, *session, from) : lastAtOrBefore(scan, *session, from);
    if (!to.match) {
        if (!to.anyMatch || session->exhausted())
            return moveTo(s, {}, d.dPoint);
        const std::int64_t restart = forward ? 0 : t.length();
        EditorState wrapped = moveTo(s, {}, restart);
        wrapped._esSearchContext = SearchContext{restart, direction};
        return mayWrap ? searchStep(wrapped, pattern, session, false) : wrapped;
    }
    const std::int64_t start = to.match->start;
    session->extend(budget.show);
    EditorState r = onCurrentBuffer(s, [&](Buffer moved) {
        moved = showPoint(gotoPosition(start, moved));
        moved.selectionRanges = scan.onScreen(drawnLines(moved));
        return moved;
    });
    r._esSearchContext = SearchContext{start, direction};
    return r;
}

} // namespace

void setSearchBudget(SearchBudget b) {
    budget = b;
}

EditorState findForward(const TermHandle &, const EditorState &s) {
    return openFind(s, Direction::Forward);
}

EditorState findBackward(const TermHandle &, const EditorState &s) {
    return openFind(s, Direction::Backward);
}

EditorState incrementalSearch(const TermHandle &, const EditorState &s) {
    if (!s.esDialog)
        return s;
    const std::optional<CompiledPattern> pattern = compilePattern(lazyToString(s.esDialog->dText));
    std::optional<MatchSession> session;
    if (pattern)
        session.emplace(*pattern, budget.find);
    return searchStep(s, pattern, session ? &*session : nullptr, true);
}

} // namespace korvel
