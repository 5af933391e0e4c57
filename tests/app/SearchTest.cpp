// The incremental search: opening the Find dialog and each search step.
#include "app/Commands.hpp"

#include "tests/app/AppTestUtil.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace korvel {
namespace {

// The locale belongs to the whole process, so the fixture switches it for each test and puts the
// former one back; otherwise tests that run later in the same program would inherit it.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        // A null locale only asks for the current one. The returned string may be overwritten by
        // the next setlocale call, so it is copied before the switch.
        saved_ = std::setlocale(LC_ALL, nullptr);
        // setlocale returns null when the system lacks the locale. The fatal assertion then skips
        // the test body, while TearDown still runs and finds saved_ filled.
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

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
    // Every typed key runs a search step of its own, so the result for "ab" comes after a step for
    // "a" and builds on where that one stopped.
    return typeKeys(run(open, stateWith(b)), pattern);
}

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
        // The expected state is a copy of the start with three fields replaced, so a point moved
        // or a match painted on opening would show up as a difference.
        EditorState expected = s;
        expected._esMode = EditorMode::Interactive;
        expected.esDialog = Dialog{"Find", U"Search: ", U"", 2, incrementalSearch, std::nullopt};
        // The mark in "ab|c ab" puts the point at 2, and that is where the first step will start.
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
        // Offsets count characters, not UTF-8 bytes. In the non-ASCII case three characters and a
        // space precede the match, so it starts at 4, although ten bytes come before it.
        std::int64_t point;
        std::vector<Range> ranges;
    };
    const auto F = Direction::Forward;
    const auto B = Direction::Backward;
    // Ranges are half-open, and the point mark is not part of the text: these are the three
    // matches in "ab ab ab", wherever the mark stands.
    const std::vector<Range> abs = {{0, 2}, {3, 5}, {6, 8}};
    // A match at the point itself counts in both directions. Backward from 5 in "ab ab ab" the
    // candidates start at 0, 3 and 6, and 3 is the last one not after the point. The patterns ^
    // and $ give empty ranges, which still count as matches and move the point.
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
        EditorState r = searched(b, c.direction, c.pattern);
        EXPECT_EQ(currentBuffer(r).point, c.point);
        EXPECT_EQ(currentBuffer(r).selectionRanges, c.ranges);
        // A match becomes the start of the next step, while a failed step keeps the old start. So
        // "zz" typed at 2 leaves the context at 2, and correcting the pattern searches from there
        // again.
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
    EXPECT_EQ(currentBuffer(r).point, 2);
    r = press(r, backspace());
    // Typing "a" moved the search start from 1 to the match at 2. Deleting the letter therefore
    // leaves the point at 2 and does not return it to where the dialog opened.
    EXPECT_EQ(currentBuffer(r).point, 2);
    for (const Range &range : currentBuffer(r).selectionRanges)
        EXPECT_EQ(range.first, range.second);
    // The empty pattern matches at every position of "xyab a": six characters have seven
    // positions, counting the end of the text.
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

    // From after the last visible match it wraps to the first match of the whole text.
    b.point = b.text.lineStart(80);
    r = searched(b, Direction::Forward, "hit");
    EXPECT_EQ(currentBuffer(r).point, b.text.lineStart(10));
    EXPECT_EQ(currentBuffer(r).selectionRanges.size(), 2u);
    EXPECT_EQ(currentBuffer(r).window.top, 0);
}

TEST_F(Search, BackwardStepScansToTheWindowsLastLine) {
    std::string text = numberedLines(300);
    const Buffer base = bufferWith(text);
    const std::int64_t height = base.window.height;
    // Twenty lines past the window's height keeps this hit out of a window standing at the top of
    // the text. The 300 lines must also leave room for line below + 10, used as the point further
    // down.
    const int below = static_cast<int>(height) + 20;
    text.insert(static_cast<std::size_t>(base.text.lineStart(below)), "hit ");
    text.insert(static_cast<std::size_t>(base.text.lineStart(3)), "hit ");
    Buffer b = bufferWith(text);
    b.point = b.text.lineStart(below + 10); // below the window at the top of the text
    EditorState r = searched(b, Direction::Backward, "hit");
    // The hit on line below is closer before the point, but it comes after the window's last line,
    // so the scan ends without reaching it.
    EXPECT_EQ(currentBuffer(r).point, b.text.lineStart(3));

    // Before the first match it wraps to the last match of the text, bringing it into view.
    b.point = 0;
    r = searched(b, Direction::Backward, "hit");
    EXPECT_EQ(currentBuffer(r).point, b.text.lineStart(below));
    EXPECT_EQ(r._esSearchContext, (SearchContext{b.text.lineStart(below), Direction::Backward}));
    const Window &w = currentBuffer(r).window;
    EXPECT_TRUE(below >= w.top && below < w.top + w.height);
}

TEST_F(Search, SearchingAgainStepsThroughTheMatchesAndWraps) {
    const InputEvent next = ctrlEvent(U't');
    const InputEvent previous = ctrlEvent(U'c');
    // Typing the pattern already stops on the match at 0, because a match at the point counts. A
    // repeated search must leave the current match, so the first press gives 3.
    EditorState s = searched(bufferWith("|ab ab ab"), Direction::Forward, "ab");
    std::vector<std::int64_t> points;
    for (int i = 0; i < 4; ++i) {
        s = press(s, next);
        points.push_back(currentBuffer(s).point);
    }
    EXPECT_EQ(points, (std::vector<std::int64_t>{3, 6, 0, 3}));
    points.clear();
    for (int i = 0; i < 3; ++i) {
        s = press(s, previous);
        points.push_back(currentBuffer(s).point);
    }
    // The last forward press ended on 3, so going back gives 0, then wraps to 6, then 3.
    EXPECT_EQ(points, (std::vector<std::int64_t>{0, 6, 3}));

    // A pattern with no match anywhere keeps the point where the dialog opened.
    EditorState none = searched(bufferWith("ab|c"), Direction::Forward, "q");
    none = press(press(none, next), previous);
    EXPECT_EQ(currentBuffer(none).point, 2);
}

TEST_F(Search, WithoutADialogTheStepChangesNothing) {
    const EditorState s = stateWith("ab|c");
    // The step is called directly here, with no dialog to take a pattern from, and has to return
    // the state as it was.
    EXPECT_TRUE(sameState(run(incrementalSearch, s), s));
}

} // namespace
} // namespace korvel
