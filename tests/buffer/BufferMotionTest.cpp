/*
 * Checks cursor motions, paging and window scrolling by comparing the whole buffer before and
 * after. A motion returns a changed copy with a new point and goal column. Horizontal, positional
 * and word motions recompute the goal from where they land, while vertical ones keep it, so a
 * column survives a pass through shorter lines. Scrolling works on the window and leaves the point
 * alone.
 */
#include "tests/buffer/BufferTestUtil.hpp"

#include <functional>

namespace korvel {
namespace {

using test::buf;
using test::show;

// Takes the buffer by value, so the caller's copy is untouched; point and goal are set
// independently and need not agree.
Buffer at(std::int64_t point, std::int64_t goal, Buffer b) {
    b.point = point;
    b.goalColumn = goal;
    return b;
}

using Motion = std::function<Buffer(const Buffer &)>;

struct MotionCase {
    const char *name;
    Motion motion;
    const char *text;
    std::int64_t point, goal;
    std::int64_t pointAfter, goalAfter;
};

// The mark and modified flag get values that differ from a plain start, and expected is copied
// from before. A motion that resets either of them, or touches any other compared field, therefore
// fails.
void runMotions(const std::vector<MotionCase> &cases) {
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in \"" << c.text << "\" from " << c.point
                                        << " goal " << c.goal);
        Buffer before = at(c.point, c.goal, buf(c.text));
        before.mark = 1;
        before.modified = true;
        Buffer expected = at(c.pointAfter, c.goalAfter, before);
        EXPECT_EQ(c.motion(before), expected);
    }
}

// The flag chooses the smart form, which toggles between the end of the indentation and the line
// start; the plain form goes straight to the line start.
Motion smartStart = [](const Buffer &b) { return moveStartOfLine(true, b); };
Motion plainStart = [](const Buffer &b) { return moveStartOfLine(false, b); };
// The offset is captured by value because the returned function outlives this call.
Motion gotoAt(std::int64_t offset) {
    return [offset](const Buffer &b) { return gotoPosition(offset, b); };
}
Motion gotoLineAt(std::int64_t line) {
    return [line](const Buffer &b) { return gotoLine(line, b); };
}

TEST(BufferMotion, PositionalMotions) {
    runMotions({
        {"goto -5", gotoAt(-5), "ab\ncd", 3, 0, 0, 0},
        {"goto past end", gotoAt(99), "ab\ncd", 0, 0, 5, 2},
        {"goto at end", gotoAt(5), "ab\ncd", 0, 0, 5, 2},
        {"goto inside", gotoAt(4), "ab\ncd", 0, 7, 4, 1},
        {"goto in empty", gotoAt(3), "", 0, 0, 0, 0},
        {"line 0", gotoLineAt(0), "ab\ncd", 4, 1, 0, 0},
        {"line -2", gotoLineAt(-2), "ab\ncd", 4, 1, 0, 0},
        {"line 1", gotoLineAt(1), "ab\ncd", 0, 0, 3, 0},
        {"line past last", gotoLineAt(5), "ab\ncde", 0, 0, 6, 3},
        {"line after final newline", gotoLineAt(2), "ab\ncd\n", 0, 0, 6, 0},
        {"start of text", moveStartOfText, "ab\ncd", 4, 1, 0, 0},
        {"end of text", moveEndOfText, "ab\ncde", 0, 0, 6, 3},
        {"end of empty text", moveEndOfText, "", 0, 3, 0, 0},
        {"start of empty text", moveStartOfText, "", 0, 3, 0, 0},
        {"end of line", moveEndOfLine, "ab\ncd", 0, 0, 2, 2},
        {"end of last line", moveEndOfLine, "ab\ncd", 3, 0, 5, 2},
        {"update column", updateColumn, "ab\ncd", 4, 9, 4, 1},
        {"smart from middle", smartStart, "x\n    abcd", 8, 6, 6, 4},
        {"smart after indent", smartStart, "x\n    abcd", 6, 4, 2, 0},
        {"smart from line start", smartStart, "x\n    abcd", 2, 0, 6, 4},
        {"smart from inside indent", smartStart, "x\n    abcd", 3, 1, 6, 4},
        {"smart on tab indent", smartStart, "\tab", 2, 2, 0, 0},
        {"smart on spaces only", smartStart, "x\n   ", 3, 1, 5, 3},
        {"plain from indent", plainStart, "x\n    abcd", 6, 4, 2, 0},
    });
}

// At either end of the text the point stays put, but the stale goal is still replaced by the real
// column, as with goal 5 becoming 0.
TEST(BufferMotion, HorizontalMotionsResetTheGoal) {
    runMotions({
        {"left at 0", moveLeft, "ab", 0, 5, 0, 0},
        {"left from line start", moveLeft, "ab\ncd", 3, 0, 2, 2},
        {"right at end", moveRight, "ab", 2, 5, 2, 2},
        {"right from line end", moveRight, "ab\ncd", 2, 2, 3, 0},
        {"left in empty", moveLeft, "", 0, 4, 0, 0},
        {"right in empty", moveRight, "", 0, 4, 0, 0},
    });
}

// The target is the line start plus the smaller of the goal and the line length. From hello with
// goal 4, the line ab starts at 6 and has length 2, giving 8; the next step reaches 9 + 4 = 13.
// Down on the last line goes to the end of the text, while up on the first line goes to the goal
// column.
TEST(BufferMotion, VerticalMotionsAimAtTheGoalAndKeepIt) {
    const char *hello = "hello\nab\nworld";
    const char *ends = "ab\ncd\n";
    runMotions({
        {"down to a short line", moveDown, hello, 4, 4, 8, 4},
        {"down to goal", moveDown, hello, 8, 4, 13, 4},
        {"down on last line", moveDown, hello, 13, 4, 14, 4},
        {"down from column 1 of last", moveDown, hello, 10, 1, 14, 1},
        {"up to a short line", moveUp, hello, 13, 4, 8, 4},
        {"up again", moveUp, hello, 8, 4, 4, 4},
        {"up on first line", moveUp, hello, 2, 2, 2, 2},
        {"up on first line to goal", moveUp, hello, 0, 3, 3, 3},
        {"down before newline", moveDown, ends, 1, 5, 5, 5},
        {"down to empty last", moveDown, ends, 5, 5, 6, 5},
        {"down on empty last", moveDown, ends, 6, 5, 6, 5},
        {"up from empty last", moveUp, ends, 6, 5, 5, 5},
        {"down in empty", moveDown, "", 0, 2, 0, 2},
        {"up in empty", moveUp, "", 0, 2, 0, 2},
    });
}

// A page is as many vertical steps as the window is high, so the same edge rules apply: five steps
// down from the first line end at 14, the end of the text. A height of zero or less moves nothing.
// The window itself is not scrolled.
TEST(BufferMotion, PagesMoveByTheWindowHeight) {
    Buffer b = at(1, 1, buf("hello\nab\nworld"));
    auto withHeight = [&b](std::int64_t h) {
        Buffer r = b;
        r.window.height = h;
        return r;
    };
    EXPECT_EQ(pageDown(withHeight(2)), at(10, 1, withHeight(2)));
    EXPECT_EQ(pageDown(withHeight(5)), at(14, 1, withHeight(5)));
    EXPECT_EQ(pageDown(withHeight(0)), withHeight(0));
    EXPECT_EQ(pageDown(withHeight(-3)), withHeight(-3));
    EXPECT_EQ(pageUp(at(13, 4, withHeight(2))), at(4, 4, withHeight(2)));
    EXPECT_EQ(pageUp(at(13, 4, withHeight(9))), at(4, 4, withHeight(9)));
}

// A word is a run without whitespace, so punctuation belongs to it and x,y(z) is one word. Right
// skips blanks and stops after the next word; left skips blanks and stops at the start of the word
// before. Newlines, the no-break space and the em space separate words here, although
// isWhitespaceChar rejects all three.
TEST(BufferMotion, WordMotions) {
    struct Case {
        const char *text;
        std::vector<std::int64_t> from;
        std::int64_t right; // -1: not checked
        std::int64_t left;
    };
    // Left motions are in this table too; -1 in a column skips that direction. The offsets in from
    // share one target.
    const Case right[] = {
        {"ab\ncd\n", {0}, 2, -1},
        {"ab\ncd\n", {2}, 5, -1},
        {"ab\ncd\n", {5, 6}, 6, -1},
        {"foo bar", {0, 1, 2}, 3, -1},
        {"foo bar", {3, 4, 5, 6, 7}, 7, -1},
        {"a   b", {0}, 1, -1},
        {"a   b", {1, 2, 3, 4}, 5, -1},
        {"foo\n  bar baz", {3}, 9, -1},
        {"x,y(z)  q", {0}, 6, -1},
        {"x,y(z)  q", {6}, 9, -1},
        {"a\u00A0b\u2003c", {1}, 3, -1},
        {"", {0}, 0, -1},
        {"ab\ncd\n", {6}, -1, 3},
        {"ab\ncd\n", {3}, -1, 0},
        {"foo bar", {0, 1, 2, 3, 4}, -1, 0},
        {"foo bar", {5, 6, 7}, -1, 4},
        {"a   b", {1, 2, 3, 4}, -1, 0},
        {"a   b", {5}, -1, 4},
        {"foo\n  bar baz", {6}, -1, 0},
        {"x,y(z)  q", {9}, -1, 8},
        {"x,y(z)  q", {7}, -1, 0},
        {"a\u2003\u2003b", {3}, -1, 0},
        {"", {0}, -1, 0},
    };
    for (const auto &c : right) {
        for (std::int64_t from : c.from) {
            SCOPED_TRACE(testing::Message() << '"' << c.text << "\" from " << from);
            // Goal 99 matches no column in these texts, so a motion that forgets to update it is
            // noticed.
            Buffer b = at(from, 99, buf(c.text));
            b.mark = 2;
            if (c.right >= 0) {
                Buffer r = moveWordRight(b);
                EXPECT_EQ(r, at(c.right, columnAt(c.right, b.text), b));
            }
            if (c.left >= 0) {
                Buffer l = moveWordLeft(b);
                EXPECT_EQ(l, at(c.left, columnAt(c.left, b.text), b));
            }
        }
    }
    // The word bar ends at 9 and its line starts at 4, hence column 5.
    EXPECT_EQ(moveWordRight(at(3, 0, buf("foo\n  bar baz"))).goalColumn, 5);
}

TEST(BufferMotion, ScrollToLine) {
    const std::tuple<Window, std::int64_t, std::int64_t> cases[] = {
        {{5, 80, 10}, 3, 3}, {{5, 80, 10}, 14, 5}, {{5, 80, 10}, 15, 6},
        {{5, 80, 10}, 5, 5}, {{5, 80, 0}, 4, 4},   {{5, 80, 0}, 5, 6},
    };
    for (const auto &[w, line, top] : cases) {
        SCOPED_TRACE(testing::Message()
                     << "top " << w.top << " height " << w.height << " line " << line);
        EXPECT_EQ(scrollToLine(line, w), (Window{top, w.width, w.height}));
    }
}

TEST(BufferMotion, ShowPointAndRedisplayMoveOnlyTheWindow) {
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "line\n";
    // The order here is line, top, height, whereas the table below lists height before top.
    auto onLine = [&twenty](std::int64_t line, std::int64_t top, std::int64_t height) {
        Buffer b = gotoLine(line, buf(twenty));
        b.window = Window{top, 78, height};
        return b;
    };
    auto withTop = [](Buffer b, std::int64_t top) {
        b.window.top = top;
        return b;
    };
    const std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t> redisplays[] = {
        {10, 6, 0, 7}, {2, 10, 5, 0}, {7, 5, 0, 5}, {3, -1, 0, 4}};
    for (const auto &[line, height, top, expectedTop] : redisplays) {
        SCOPED_TRACE(testing::Message() << "line " << line << " height " << height);
        Buffer b = onLine(line, top, height);
        EXPECT_EQ(redisplay(b), withTop(b, expectedTop));
    }
    // showPoint scrolls just far enough, to 12 - 10 + 1 = 3, where centring would give 7.
    EXPECT_EQ(showPoint(onLine(12, 0, 10)), withTop(onLine(12, 0, 10), 3));
    EXPECT_EQ(showPoint(onLine(4, 0, 10)), onLine(4, 0, 10));
}

// Zero and negative counts return the starting value unchanged.
TEST(BufferMotion, RepeatAppliesTheStepCountTimes) {
    auto twice = [](int v) { return v * 2; };
    EXPECT_EQ(repeat(3, twice, 1), 8);
    EXPECT_EQ(repeat(0, twice, 1), 1);
    EXPECT_EQ(repeat(-2, twice, 1), 1);
    EXPECT_EQ(show(repeat(2, moveRight, buf("|abc"))), "ab|c");
}

} // namespace
} // namespace korvel
