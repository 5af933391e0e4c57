// The incremental search: opening the Find dialog and each search step.
#include "app/Commands.hpp"
#include "app/Screen.hpp"
#include "platform/regex/CompiledPattern.hpp"

#include "tests/app/AppTestUtil.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <random>

namespace korvel {
namespace {

// Fixes the two process-wide settings that searches depend on: the locale, and the time a step may
// take.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        // With an hour for each limit no step here runs out of time, so the results do not depend
        // on the speed of the machine.
        setSearchBudget({std::chrono::hours(1), std::chrono::hours(1)});
    }
    void TearDown() override {
        // The budget outlives the test, so the default has to be restored for whatever runs next
        // in this process.
        setSearchBudget(kSearchBudget);
        std::setlocale(LC_ALL, saved_.c_str());
    }

private:
    std::string saved_;
};

InputEvent backspace() {
    return namedEvent(KeyKind::Backspace);
}

// The search dialog opened on b, then the pattern typed key by key.
EditorState searched(const Buffer &b, Direction direction, std::string_view pattern) {
    EditorAction open =
        direction == Direction::Forward ? EditorAction(findForward) : EditorAction(findBackward);
    // Each key runs a search step, so "ab" is first searched as "a". A match moves the search
    // start, and the next key goes on from there.
    return typeKeys(run(open, stateWith(b)), pattern);
}

// The lines contain no 'h', so typing "hit" finds just the places where a test inserted it, from
// the first key on.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST_F(Search, OpeningTheDialogSearchesNothing) {
    const EditorState s = stateWith("ab|c ab");
    for (auto [action, direction] : {std::pair{EditorAction(findForward), Direction::Forward},
                                     std::pair{EditorAction(findBackward), Direction::Backward}}) {
        EditorState expected = s;
        expected._esMode = EditorMode::Interactive;
        // incrementalSearch stands in the place of the action run on each change; there is none
        // for Enter.
        expected.esDialog = Dialog{"Find", U"Search: ", U"", 2, incrementalSearch, std::nullopt};
        // The search start is the point, 2, although no step has run yet.
        expected._esSearchContext = SearchContext{2, direction};
        EXPECT_TRUE(sameState(run(action, s), expected));
    }
}

TEST_F(Search, StepMovesToTheMatchAndHighlightsAllOfThem) {
    struct Case {
        const char *name;
        const char *marked; // where the dialog opens
        Direction direction;
        const char *pattern;
        // Points and ranges count characters, not bytes. In the non-ASCII case three characters of
        // nine bytes precede the space, so the 'b' is at 4.
        std::int64_t point;
        // Half-open ranges, listed for all matches and not just the one the point moves to. For
        // "^" and "$" they are empty, with both ends equal.
        std::vector<Range> ranges;
    };
    const auto F = Direction::Forward;
    const auto B = Direction::Backward;
    const std::vector<Range> abs = {{0, 2}, {3, 5}, {6, 8}};
    const Case cases[] = {
        {"first match after the point", "ab |cab ab", F, "ab", 4, {{0, 2}, {4, 6}, {7, 9}}},
        {"a match at the point itself", "ab |ab ab", F, "ab", 3, abs},
        {"forward wraps to the first match", "ab ab ab|", F, "ab", 0, abs},
        {"backward takes the last match at or before", "ab ab| ab", B, "ab", 3, abs},
        {"backward wraps to the last match", "|x ab ab", B, "ab", 5, {{2, 4}, {5, 7}}},
        {"no match: back where the dialog opened", "ab|c", F, "zz", 2, {}},
        {"an unfinished group is no match", "ab|c", F, "(", 2, {}},
        {"after non-ASCII text: on the match's first character",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80| b\xC3\xA9",
         F,
         "b\xC3\xA9",
         4,
         {{4, 6}}},
        {"^ at every line start", "a\nb|b\nc", F, "^", 5, {{0, 0}, {2, 2}, {5, 5}}},
        {"$ before every newline", "a\nb|b\nc", F, "$", 4, {{1, 1}, {4, 4}, {6, 6}}},
        {"regular expression", "x1 |y22 z333", F, "[0-9]+", 4, {{1, 2}, {4, 6}, {8, 11}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer b = bufferWith(c.marked);
        // Partial patterns are searched on the way: "[0-9" does not compile and counts as no
        // match, which returns the point to where the dialog opened without spoiling the steps
        // that follow.
        EditorState r = searched(b, c.direction, c.pattern);
        EXPECT_EQ(currentBuffer(r).point, c.point);
        EXPECT_EQ(currentBuffer(r).selectionRanges, c.ranges);
        // A match becomes the new search start; without one the start stays where it was, here at
        // the original point.
        const std::int64_t from = c.ranges.empty() ? b.point : c.point;
        EXPECT_EQ(r._esSearchContext, (SearchContext{from, c.direction}));
        // The step touches neither the text, its history, nor the dialog.
        EXPECT_EQ(currentBuffer(r).text, b.text);
        EXPECT_FALSE(currentBuffer(r).modified);
        EXPECT_EQ(currentBuffer(r).undoStack, b.undoStack);
        EXPECT_EQ(r._esMode, EditorMode::Interactive);
        EXPECT_EQ(r.esDialog->dText, lazyFromString(c.pattern));
    }
}

TEST_F(Search, EmptyPatternGoesToTheSearchStartAndPaintsNothing) {
    EditorState r = searched(bufferWith("x|yab a"), Direction::Forward, "a");
    // The dialog opened at 1, and the match of "a" moved both the point and the search start to 2.
    EXPECT_EQ(currentBuffer(r).point, 2);
    r = press(r, backspace());
    // The empty pattern matches at the search start itself, so the point stays at 2 and does not
    // go back to 1.
    EXPECT_EQ(currentBuffer(r).point, 2);
    for (const Range &range : currentBuffer(r).selectionRanges)
        EXPECT_EQ(range.first, range.second);
    // The six characters give seven positions, each an empty match that colours nothing.
    EXPECT_EQ(currentBuffer(r).selectionRanges.size(), 7u);
}

TEST_F(Search, ForwardStepScansFromTheWindowsFirstLine) {
    // "hit" on lines 10 and 70; the window shows lines 50 and on, the point is on line 5.
    std::string text = numberedLines(100);
    const Buffer base = bufferWith(text);
    auto at = [&](int line) { return base.text.lineStart(line); };
    text.insert(static_cast<std::size_t>(at(70)), "hit ");
    text.insert(static_cast<std::size_t>(at(10)), "hit ");
    Buffer b = bufferWith(text);
    b.window.top = 50;
    b.point = b.text.lineStart(5);
    EditorState r = searched(b, Direction::Forward, "hit");
    EXPECT_EQ(currentBuffer(r).point, b.text.lineStart(70));
    EXPECT_EQ(currentBuffer(r).selectionRanges,
              (std::vector<Range>{{b.text.lineStart(70), b.text.lineStart(70) + 3}}));

    // From after the last visible match it wraps to the first match of the whole text; the
    // one on line 70 is now off screen.
    b.point = b.text.lineStart(80);
    r = searched(b, Direction::Forward, "hit");
    EXPECT_EQ(currentBuffer(r).point, b.text.lineStart(10));
    EXPECT_EQ(currentBuffer(r).selectionRanges,
              (std::vector<Range>{{b.text.lineStart(10), b.text.lineStart(10) + 3}}));
    EXPECT_EQ(currentBuffer(r).window.top, 0);
}

TEST_F(Search, BackwardStepScansToTheWindowsLastLine) {
    std::string text = numberedLines(300);
    const Buffer base = bufferWith(text);
    const std::int64_t height = base.window.height;
    // Twenty lines past the first window, so this match is out of view while the top is 0.
    const int below = static_cast<int>(height) + 20;
    text.insert(static_cast<std::size_t>(base.text.lineStart(below)), "hit ");
    text.insert(static_cast<std::size_t>(base.text.lineStart(3)), "hit ");
    Buffer b = bufferWith(text);
    b.point = b.text.lineStart(below + 10); // below the window at the top of the text
    EditorState r = searched(b, Direction::Backward, "hit");
    EXPECT_EQ(currentBuffer(r).point, b.text.lineStart(3));

    // Before the first match it wraps to the last match of the text, bringing it into view.
    b.point = 0;
    // Nothing lies at or before 0, so the search restarts from the end of the text. The window
    // moves there as well, and the match at line below comes into reach.
    r = searched(b, Direction::Backward, "hit");
    EXPECT_EQ(currentBuffer(r).point, b.text.lineStart(below));
    EXPECT_EQ(r._esSearchContext, (SearchContext{b.text.lineStart(below), Direction::Backward}));
    const Window &w = currentBuffer(r).window;
    EXPECT_TRUE(below >= w.top && below < w.top + w.height);
}

TEST_F(Search, SearchingAgainStepsThroughTheMatchesAndWraps) {
    const InputEvent next = ctrlEvent(U't');
    const InputEvent previous = ctrlEvent(U'c');
    EditorState s = searched(bufferWith("|ab ab ab"), Direction::Forward, "ab");
    std::vector<std::int64_t> points;
    for (int i = 0; i < 4; ++i) {
        s = press(s, next);
        points.push_back(currentBuffer(s).point);
    }
    // C-t searches from one past the last start: 0 leads to 3, 3 to 6, and from 7 there is no
    // match, so it wraps to 0.
    EXPECT_EQ(points, (std::vector<std::int64_t>{3, 6, 0, 3}));
    points.clear();
    for (int i = 0; i < 3; ++i) {
        s = press(s, previous);
        points.push_back(currentBuffer(s).point);
    }
    // C-c searches from one before: 3 leads to 0, then -1 has nothing at or before it and wraps to
    // 6, and 5 gives 3.
    EXPECT_EQ(points, (std::vector<std::int64_t>{0, 6, 3}));

    // A pattern with no match anywhere keeps the point where the dialog opened.
    EditorState none = searched(bufferWith("ab|c"), Direction::Forward, "q");
    // With no match at all, both keys return to the dialog's own point, so the moved search starts
    // leave no trace in it.
    none = press(press(none, next), previous);
    EXPECT_EQ(currentBuffer(none).point, 2);
}

// The step as the search was first written: every match of the stretch found and kept.
EditorState referenceStep(const EditorState &s, bool mayWrap = true) {
    // A dialog has to be open: it supplies the pattern and the point to return to.
    const Dialog &d = *s.esDialog;
    const Buffer &b = currentBuffer(s);
    const RopeText &t = b.text;
    const auto [from, direction] = s._esSearchContext;
    const bool forward = direction == Direction::Forward;
    std::int64_t first = 0;
    std::int64_t last = t.length();
    if (forward) {
        // Forward, the stretch runs from the start of the window's first line to the end of the
        // text; a top above the text counts as 0.
        first = b.window.top <= 0 ? 0 : t.lineStart(b.window.top);
    } else {
        const std::int64_t lines = b.window.top + b.window.height;
        // Backward, it runs from the start of the text to the start of the first line below the
        // window.
        last = lines <= 0 ? 0 : t.lineStart(lines);
    }
    std::vector<Range> all;
    // A pattern that does not compile leaves the list empty, which is treated as no match. Matches
    // are counted from the start of the stretch, so first is added to get offsets in the text.
    if (auto p = compilePattern(lazyToString(d.dText)))
        for (const PatternMatch &m : findAllMatches(*p, t.toUtf8(first, last)))
            all.emplace_back(first + m.start, first + m.start + m.length);
    // Stores the highlights, moves the point and scrolls it into view. The scrolling matters for a
    // wrap, since the next stretch is taken from the new window.
    auto moveTo = [&](const EditorState &at, const std::vector<Range> &ranges, std::int64_t to) {
        return onCurrentBuffer(at, [&](Buffer moved) {
            moved.selectionRanges = ranges;
            return showPoint(gotoPosition(to, moved));
        });
    };
    // No wrap happens here. Matches that lie outside the stretch do not help, and the point goes
    // back to where the dialog opened while the search start is kept.
    if (all.empty())
        return moveTo(s, {}, d.dPoint);
    std::optional<Range> m;
    // The matches are in text order. Forward, the first one at or after the start is kept;
    // backward, later ones overwrite it, so the last one at or before the start remains.
    for (const Range &r : all)
        if (forward ? r.first >= from && !m : r.first <= from)
            m = r;
    // There are matches, but on the wrong side of the start. Moving to the far end first scrolls
    // the window, so the second run covers the text from there.
    if (!m) {
        const std::int64_t restart = forward ? 0 : t.length();
        EditorState wrapped = moveTo(s, all, restart);
        wrapped._esSearchContext = SearchContext{restart, direction};
        // The second run may not wrap again, which bounds the recursion at one repeat.
        return mayWrap ? referenceStep(wrapped, false) : wrapped;
    }
    EditorState r = moveTo(s, all, m->first);
    r._esSearchContext = SearchContext{m->first, direction};
    return r;
}

// The ranges the frame can show: those meeting a drawn line's drawn characters (an empty one
// anywhere from the line's start to there).
std::vector<Range> onScreen(const Buffer &b) {
    const RopeText &t = b.text;
    const TextAreaLines area = textAreaLines(b);
    std::vector<Range> lines;
    for (std::int64_t line = area.top; line < area.end; ++line) {
        const std::int64_t start = t.lineStart(line);
        // The newline is not part of the line's characters. The last line has none and ends with
        // the text.
        const std::int64_t stop = line < t.newlines() ? t.lineStart(line + 1) - 1 : t.length();
        // Characters beyond the width are not drawn, so the line is cut there.
        lines.emplace_back(start, start + std::min(stop - start, area.width));
    }
    std::vector<Range> kept;
    for (const Range &r : b.selectionRanges) {
        // A non-empty range needs a drawn character in common; an empty one may also sit at the
        // end. With "ab" cut to width 1 the drawn part is 0 to 1, so {1, 2} is dropped and {1, 1}
        // kept.
        bool shown = false;
        for (const auto &[start, drawn] : lines)
            shown = shown || (r.first == r.second ? start <= r.first && r.first <= drawn
                                                  : r.first < drawn && r.second > start);
        if (shown)
            kept.push_back(r);
    }
    return kept;
}

// The grid is larger than the random windows, which are at most 8 wide and 5 high.
CellGrid paintedText(const EditorState &s) {
    return rasterise(TermPicture{{textArea(s)}}, 16, 8);
}

// The step as it is now must land where the reference does and paint the same cells, storing
// exactly the reference's matches that the frame can show.
void expectSameStep(const EditorState &before, const EditorState &step) {
    const EditorState reference = referenceStep(before);
    Buffer expected = currentBuffer(reference);
    // The reference keeps matches outside the window too, so they are filtered before the buffers
    // are compared.
    expected.selectionRanges = onScreen(expected);
    EXPECT_EQ(currentBuffer(step), expected);
    EXPECT_EQ(step._esSearchContext, reference._esSearchContext);
    // The reference is painted with its unfiltered ranges, which shows that leaving out the others
    // changes no cell.
    EXPECT_EQ(paintedText(step), paintedText(reference));
}

// Steps, and C-t and C-c after them, against the reference.
void checkStepsAgainstReference(int rounds) {
    // A fixed seed makes a failing round come back on the next run.
    std::mt19937 rng(3);
    // The newline is listed twice to get more lines, and the last piece is one character of two
    // bytes, so mixing up byte and character offsets would show.
    const char *const pieces[] = {"a", "ab", "b", " ", "\n", "\n", "\xC3\xA9"};
    // Several of these can match the empty string, and "(?<=b)a" and "\\Ga" depend on what comes
    // before a match or where matching starts.
    const char *const patterns[] = {"a",  "ab", "b*",   "",     "^",       "$",    "\\b",
                                    "a|", "|a", "a\\n", "\\s+", "(?<=b)a", "\\Ga", "[^a]+"};
    for (int round = 0; round < rounds; ++round) {
        std::string text;
        // Up to 59 pieces, and sometimes none, so the empty text is covered as well.
        for (int n = static_cast<int>(rng() % 60); n > 0; --n)
            text += pieces[rng() % std::size(pieces)];
        Buffer b = bufferWith(text);
        const auto length = b.text.length();
        // The top may be one past the last line. The added 2 and 1 also keep the divisors above
        // zero for an empty text.
        b.window = Window{static_cast<std::int64_t>(rng() % static_cast<unsigned>(b.text.newlines() + 2)),
                          1 + static_cast<std::int64_t>(rng() % 8),
                          1 + static_cast<std::int64_t>(rng() % 5)};
        b.point = static_cast<std::int64_t>(rng() % static_cast<unsigned>(length + 1));
        EditorState s = run(rng() % 2 ? findForward : findBackward, stateWith(b));
        // The pattern is set directly, which runs no step. The step below therefore starts from
        // the dialog's opening state, with no partial patterns before it.
        s.esDialog->dText = lazyFromString(patterns[rng() % std::size(patterns)]);
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ": /" << lazyToString(s.esDialog->dText) << "/ in \""
                     << text << "\", window " << b.window.top << " " << b.window.width << "x"
                     << b.window.height << ", point " << b.point);
        EditorState step = run(incrementalSearch, s);
        expectSameStep(s, step);
        // Then C-t and C-c as the main loop runs them.
        for (int key = 0; key < 4; ++key) {
            const bool next = rng() % 2;
            SCOPED_TRACE(testing::Message() << "then " << (next ? "C-t" : "C-c") << " from "
                                            << currentBuffer(step).point);
            EditorState before = step;
            // What the key does before it searches: one character on or back, so that the current
            // match is not found again. The start may become -1 or pass the end, and then the
            // search wraps.
            before._esSearchContext =
                SearchContext{step._esSearchContext._scFrom + (next ? 1 : -1),
                              next ? Direction::Forward : Direction::Backward};
            step = press(step, ctrlEvent(next ? U't' : U'c'));
            expectSameStep(before, step);
        }
    }
}

// Random texts, windows, points and patterns, in UTF-8 and in a one-byte encoding.
TEST_F(Search, StepsAgreeWithSearchingTheWholeStretch) {
    for (const char *locale : {"C.UTF-8", "C"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
        SCOPED_TRACE(locale);
        // The generator is seeded anew on each call, so the "C" run repeats the texts and patterns
        // of the first 60 rounds under the other encoding.
        checkStepsAgainstReference(std::string_view(locale) == "C" ? 60 : 300);
    }
}

TEST_F(Search, DenseMatchesKeepOnlyWhatTheWindowShows) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += std::string(150, 'x') + "\n";
    const Buffer top = bufferWith(text);
    Buffer end = top;
    // Puts the point at the end and scrolls there, so a backward stretch is the whole text: 15,000
    // matches for "x" alone.
    end.point = end.text.length();
    end = showPoint(end);
    const Window &w = top.window;
    for (const char *pattern : {"x", "", "x*", "(?<=x)"}) {
        SCOPED_TRACE(pattern);
        for (const auto &[b, direction] :
             {std::pair{top, Direction::Forward}, std::pair{end, Direction::Backward}}) {
            EditorState s =
                run(direction == Direction::Forward ? findForward : findBackward, stateWith(b));
            s.esDialog->dText = lazyFromString(pattern);
            const EditorState r = run(incrementalSearch, s);
            expectSameStep(s, r);
            EXPECT_FALSE(currentBuffer(r).selectionRanges.empty());
            // A drawn line has w.width + 1 places for an empty match. The limit is twice that for
            // the window's height and does not grow with the text.
            EXPECT_LE(currentBuffer(r).selectionRanges.size(),
                      static_cast<std::size_t>(2 * w.height * (w.width + 1)));
        }
    }
}

// The highlights are the matches on the lines the text area draws, however the window lies.
TEST_F(Search, HighlightsFollowTheDrawnLines) {
    struct Case {
        const char *name;
        const char *marked;
        Window window;
        // The 'b's are at 1, 4, 7 and 10. At width 1 just the 'a's are drawn, so no range is
        // stored although the step does find a match.
        std::vector<Range> ranges;
    } cases[] = {
        // The top counts as line 0, and the window's whole height is drawn from there.
        {"top above the first line", "|ab\nab\nab\nab\n", Window{-2, 8, 3},
         {{1, 2}, {4, 5}, {7, 8}}},
        {"lines cut to the width", "|ab\nab\nab\nab\n", Window{0, 1, 4}, {}},
        {"no empty line drawn after the final newline", "ab\nab\n|ab\nab\n", Window{2, 8, 5},
         {{7, 8}, {10, 11}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState s = run(findForward, stateWith(bufferWith(c.marked, c.window)));
        s.esDialog->dText = lazyFromString("b");
        const EditorState r = run(incrementalSearch, s);
        expectSameStep(s, r);
        EXPECT_EQ(currentBuffer(r).selectionRanges, c.ranges);
    }
}

TEST_F(Search, AStepOutOfTimeKeepsWhatItFound) {
    // The fixture's hour would let the costly search run on, so the default limits are put back
    // for this test.
    setSearchBudget(kSearchBudget);
    // Each line costs the engine millions of steps and matches nothing; the time for a step
    // runs out long before the end of the text.
    std::string costly;
    // The '!' keeps "$" from matching after the 25 'a's, so the engine tries the ways to split
    // them into ones and twos: 121,393 for the full run alone.
    for (int i = 0; i < 2000; ++i)
        costly += std::string(25, 'a') + "!\n";
    auto step = [](const Buffer &b, Direction direction, const char *pattern) {
        EditorState s =
            run(direction == Direction::Forward ? findForward : findBackward, stateWith(b));
        s.esDialog->dText = lazyFromString(pattern);
        // One step with the complete pattern, so the time is not spent on partial ones.
        return run(incrementalSearch, s);
    };
    // Forward it finds nothing before its time is up: no match, though "needle" ends the text.
    const Buffer before = bufferWith("|" + costly + "needle");
    EditorState r = step(before, Direction::Forward, "(a|aa)+$|needle");
    // Running out of time with nothing found is handled as no match: the point and the search
    // start stay where the dialog opened.
    EXPECT_EQ(currentBuffer(r).point, 0);
    EXPECT_TRUE(currentBuffer(r).selectionRanges.empty());
    EXPECT_EQ(r._esSearchContext, (SearchContext{0, Direction::Forward}));

    // Backward it found "needle" at the top first, and moves there.
    Buffer after = bufferWith("needle\n" + costly + "|");
    // Scrolls to the end, so the backward stretch includes the costly lines and the time does run
    // out.
    after = showPoint(after);
    r = step(after, Direction::Backward, "needle|(a|aa)+$");
    // Backward steps also scan from the start of the text, so "needle" at 0 is met before the
    // costly lines and is the last match known when the time ends.
    EXPECT_EQ(currentBuffer(r).point, 0);
    EXPECT_EQ(currentBuffer(r).selectionRanges, (std::vector<Range>{{0, 6}}));
    EXPECT_EQ(r._esSearchContext, (SearchContext{0, Direction::Backward}));
}

TEST_F(Search, WithoutADialogTheStepChangesNothing) {
    const EditorState s = stateWith("ab|c");
    // The pattern comes from the dialog, so without one the step has to return the state as it is.
    EXPECT_TRUE(sameState(run(incrementalSearch, s), s));
}

} // namespace
} // namespace korvel
