// Incremental regular-expression search: the Find dialog and the search step it runs.
#include "app/Commands.hpp"

#include "platform/regex/CompiledPattern.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace korvel {

namespace {

EditorState openFind(const EditorState &s, Direction direction) {
    EditorState r = s;
    std::int64_t point = currentBuffer(s).point;
    r.esDialog = Dialog{"Find", lazyFromString("Search: "),      LazyText{},
                        point,  EditorAction(incrementalSearch), std::nullopt};
    r._esMode = EditorMode::Interactive;
    r._esSearchContext = SearchContext{point, direction};
    return r;
}

// The UTF-8 of [from, to) of the text. A step on a large file scans megabytes; keeping the
// buffer between steps spares the system zeroing fresh pages for it on every keystroke.
std::string_view subjectOf(const RopeText &text, std::int64_t from, std::int64_t to) {
    thread_local std::string subject;
    const auto bytes = static_cast<std::size_t>(std::max<std::int64_t>(0, text.byteSize()));
    if (subject.capacity() > (std::size_t{64} << 20) && subject.capacity() / 4 > bytes)
        std::string().swap(subject); // after a much larger text, give the memory back
    subject.clear();
    text.forEachChunk(from, to, [](std::string_view chunk) { subject.append(chunk); });
    return subject;
}

// Every match of the pattern in [from, to) of the text, as positions of the text.
std::vector<Range> matchesIn(const std::optional<CompiledPattern> &pattern, const RopeText &text,
                             std::int64_t from, std::int64_t to) {
    std::vector<Range> ranges;
    if (!pattern)
        return ranges;
    std::vector<PatternMatch> found = findAllMatches(*pattern, subjectOf(text, from, to));
    ranges.reserve(found.size());
    for (const PatternMatch &m : found)
        ranges.emplace_back(from + m.start, from + m.start + m.length);
    return ranges;
}

EditorState moveTo(const EditorState &s, std::vector<Range> highlighted, std::int64_t offset) {
    return onCurrentBuffer(s, [&](Buffer b) {
        b.selectionRanges = std::move(highlighted);
        return showPoint(gotoPosition(offset, b));
    });
}

// One search step. A pattern that does not compile (an unclosed group while it is being
// typed) is a pattern without matches. `mayWrap` is false on the run after a wrap-around,
// which scans the whole text and so cannot wrap again.
EditorState searchStep(const EditorState &s, const std::optional<CompiledPattern> &pattern,
                       bool mayWrap) {
    const Dialog &d = *s.esDialog;
    const Buffer &b = currentBuffer(s);
    const RopeText &t = b.text;
    const auto [from, direction] = s._esSearchContext;
    const bool forward = direction == Direction::Forward;

    std::vector<Range> matches;
    if (forward) {
        // From the start of the window's first line to the end of the text.
        std::int64_t base = b.window.top <= 0 ? 0 : t.lineStart(b.window.top);
        matches = matchesIn(pattern, t, base, t.length());
    } else {
        // From the start of the text to the end of the window's last line, its newline included.
        std::int64_t lines = b.window.top + b.window.height;
        matches = matchesIn(pattern, t, 0, lines <= 0 ? 0 : t.lineStart(lines));
    }
    if (matches.empty())
        return moveTo(s, {}, d.dPoint);

    const Range *m = nullptr;
    if (forward) {
        auto it = std::find_if(matches.begin(), matches.end(),
                               [from = from](const Range &r) { return r.first >= from; });
        if (it != matches.end())
            m = &*it;
    } else {
        auto it = std::find_if(matches.rbegin(), matches.rend(),
                               [from = from](const Range &r) { return r.first <= from; });
        if (it != matches.rend())
            m = &*it;
    }
    if (!m) {
        std::int64_t restart = forward ? 0 : t.length();
        EditorState wrapped = moveTo(s, std::move(matches), restart);
        wrapped._esSearchContext = SearchContext{restart, direction};
        return mayWrap ? searchStep(wrapped, pattern, false) : wrapped;
    }
    std::int64_t start = m->first;
    EditorState r = moveTo(s, std::move(matches), start);
    r._esSearchContext = SearchContext{start, direction};
    return r;
}

} // namespace

EditorState findForward(const TermHandle &, const EditorState &s) {
    return openFind(s, Direction::Forward);
}

EditorState findBackward(const TermHandle &, const EditorState &s) {
    return openFind(s, Direction::Backward);
}

EditorState incrementalSearch(const TermHandle &, const EditorState &s) {
    if (!s.esDialog)
        return s;
    return searchStep(s, compilePattern(lazyToString(s.esDialog->dText)), true);
}

} // namespace korvel
