/*
 * Checks how a Cursor is built from text, turned back into lines or text, and queried for its
 * place. Whole text ends each line with "\n", the last one included, while the cursor's lines hold
 * no breaks, so several tests pin down where a break is added or dropped.
 */
#include "tests/cursor/CursorTestUtil.hpp"

#include <gtest/gtest.h>

namespace korvel::cursor {
namespace {

TEST(CursorModel, NewCursorIsOneEmptyLine) {
    EXPECT_EQ(newCursor, cur("|"));
    EXPECT_EQ(cursorToLines(newCursor), List<PackedText>{PackedText()});
    EXPECT_EQ(cursorToText(newCursor), pt("\n"));
}

// A final break ends the last line and does not open another, so "a" and "a\n" give equal cursors
// and both come back as "a\n". "\n\n" is therefore two empty lines, not three.
TEST(CursorModel, TextToCursorSplitsLinesAndStartsAtZero) {
    struct Case {
        const char *text;
        const char *cursor;
        const char *back; // cursorToText of the result
    };
    const Case cases[] = {
        {"", "|", "\n"},
        {"\n", "|", "\n"},
        {"a", "|a", "a\n"},
        {"a\n", "|a", "a\n"},
        {"\n\n", "|\n", "\n\n"},
        {"a\n\nb", "|a\n\nb", "a\n\nb\n"},
        {"a\r\nb", "|a\r\nb", "a\r\nb\n"},
        {"x\ny\nz\n", "|x\ny\nz", "x\ny\nz\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(quoted(pt(k.text)));
        Cursor c = textToCursor(pt(k.text));
        EXPECT_EQ(c, cur(k.cursor));
        EXPECT_EQ(cursorToText(c), pt(k.back));
    }
}

TEST(CursorModel, LinesAndTextFollowTextOrderFromAnyLine) {
    Cursor c = cur("one\ntwo\nth|ree\nfour");
    // The lines above are stored nearest first, here "two" before "one", so they have to be turned
    // round to give text order.
    EXPECT_EQ(cursorToLines(c), (List<PackedText>{pt("one"), pt("two"), pt("three"), pt("four")}));
    EXPECT_EQ(cursorToText(c), pt("one\ntwo\nthree\nfour\n"));
    // The lines below are shared, not copied.
    EXPECT_TRUE(cursorToLines(c).tail().tail().tail().sharesWith(c.cLineZipper.lzAfter));
}

TEST(CursorModel, AnchorGivesLineStartPositionAndNextLineStart) {
    EXPECT_EQ(cursorToAnchor(cur("xxxx\nab|cd\ne")), Anchor(5, 7, 10));
    Cursor last = cur("ab\nc|de");
    // With no line below, the next line's start is still counted past a break: 3 + 3 + 1 = 7, the
    // length of "ab\ncde\n".
    EXPECT_EQ(std::get<2>(cursorToAnchor(last)), cursorToText(last).length());
    EXPECT_EQ(cursorToAnchor(newCursor), Anchor(0, 0, 1));
}

TEST(CursorModel, PredicatesReadOnlyTheirFields) {
    EXPECT_TRUE(onStartOfLine(cur("|")));
    EXPECT_TRUE(onEndOfLine(cur("|")));
    EXPECT_TRUE(onStartOfLine(cur("ab\n|cd")));
    EXPECT_FALSE(onEndOfLine(cur("ab\n|cd")));
    EXPECT_TRUE(onEndOfLine(cur("ab\ncd|")));
    // One character outside the Basic Multilingual Plane counts as one.
    EXPECT_TRUE(onEndOfLine(cur("\U0001F600|")));
    EXPECT_EQ(cur("\U0001F600|").cColumn, 1);
    EXPECT_TRUE(onPosition(4, cur("ab\nc|d")));
    EXPECT_FALSE(onPosition(3, cur("ab\nc|d")));
    // Only cPosition is looked at, whatever the lines hold.
    EXPECT_TRUE(onPosition(42, Cursor{0, 0, 42, {}, {}, {}}));
}

} // namespace
} // namespace korvel::cursor
