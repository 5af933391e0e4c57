/*
 * Checks the edits of a cursor that keeps the text as a zipper of lines together with its line,
 * column, absolute position and the last inserted and deleted texts. Most cases are written as
 * text with a bar for the cursor, run through one operation and compared as whole cursors. Two
 * further tests look at what the notation cannot show: which line lists are shared between the old
 * and new cursor, and what the edits do with fields that contradict each other.
 */
#include "tests/cursor/CursorTestUtil.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvel::cursor {
namespace {

using Op = std::function<Cursor(const Cursor &)>;

// Every case starts with these last texts, so a case also shows which one the edit keeps.
constexpr const char *kIns = "old-ins";
constexpr const char *kDel = "old-del";

// The last two fields are the recorded texts expected after the edit. kIns or kDel there means the
// edit left that record alone, while "" means it replaced the record with an empty text.
struct Case {
    const char *name;
    const char *before;
    Op op;
    const char *after;
    const char *inserted;
    const char *deleted;
};

void runCases(std::initializer_list<Case> cases) {
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.op(cur(k.before, kIns, kDel)), cur(k.after, k.inserted, k.deleted));
    }
}

// The text is converted once and held by value in the returned operation, so nothing refers to the
// argument afterwards.
Op insert(const char *text) {
    return [t = pt(text)](const Cursor &c) { return insertText(t, c); };
}

TEST(CursorEdit, InsertText) {
    runCases({
        {"empty text changes nothing", "a|b", insert(""), "a|b", kIns, kDel},
        {"within a line", "a|b", insert("xy"), "axy|b", "xy", kDel},
        {"a wide character", "a|b", insert("\U0001F600"), "a\U0001F600|b", "\U0001F600", kDel},
        {"a line break splits the line", "z\nab|cd\ne", insert("\n"), "z\nab\n|cd\ne", "\n", kDel},
        {"one line and its break", "a|b", insert("xy\n"), "axy\n|b", "xy\n", kDel},
        {"two lines", "a|b", insert("x\ny"), "ax\ny|b", "x\ny", kDel},
        {"two lines ending in a break", "a|b", insert("x\ny\n"), "ax\ny\n|b", "x\ny\n", kDel},
        {"several lines", "q\na|b\nr", insert("x\n\ny\nzz"), "q\nax\n\ny\nzz|b\nr", "x\n\ny\nzz",
         kDel},
        {"two breaks into an empty line", "|", insert("\n\n"), "\n\n|", "\n\n", kDel},
        {"carriage return is an ordinary character", "|", insert("a\r"), "a\r|", "a\r", kDel},
    });
}

TEST(CursorEdit, BackspaceRecordsNothing) {
    runCases({
        {"start of the text", "|ab\nc", backspace, "|ab\nc", kIns, kDel},
        {"within a line", "ab\ncd|e", backspace, "ab\nc|e", kIns, kDel},
        {"joins the line above", "abc\n|de\nf", backspace, "abc|de\nf", kIns, kDel},
        {"joins onto an empty line", "a\n\n|b", backspace, "a\n|b", kIns, kDel},
    });
}

// At the end of the text the record still changes: it becomes empty instead of keeping the old
// one. Inserting an empty text differs, as that keeps the previous record.
TEST(CursorEdit, DeleteRecordsTheRemovedCharacter) {
    runCases({
        {"within a line", "a|bc\nd", delete_, "a|c\nd", kIns, "b"},
        {"within the last line", "a\nb|cd", delete_, "a\nb|d", kIns, "c"},
        {"joins the line below", "ab|\ncd\ne", delete_, "ab|cd\ne", kIns, "\n"},
        {"joins an empty line below", "ab|\n\ne", delete_, "ab|\ne", kIns, "\n"},
        {"end of the text removes nothing", "a\nbc|", delete_, "a\nbc|", kIns, ""},
        {"a wide character", "|\U0001F600x", delete_, "|x", kIns, "\U0001F600"},
    });
}

// The record ends in a line break even when the line is the last one and no break leaves the text,
// so "abc" is recorded as "abc\n" in each of these places.
TEST(CursorEdit, DeleteLineRecordsTheLineAndItsBreak) {
    runCases({
        {"the only line is emptied", "a|bc", deleteLine, "|", kIns, "abc\n"},
        {"an empty only line", "|", deleteLine, "|", kIns, "\n"},
        {"the last line is emptied, not removed", "x\nab|c", deleteLine, "x\n|", kIns, "abc\n"},
        {"the line below becomes current", "x\nab|c\nde\nf", deleteLine, "x\n|de\nf", kIns,
         "abc\n"},
    });
}

TEST(CursorEdit, DeletePartsOfTheLine) {
    runCases({
        {"start of line", "x\nab|cd\ny", deleteStartOfLine, "x\n|cd\ny", kIns, "ab"},
        {"start of line at column 0", "x\n|cd", deleteStartOfLine, "x\n|cd", kIns, ""},
        {"end of line", "x\nab|cd\ny", deleteEndOfLine, "x\nab|\ny", kIns, "cd"},
        {"end of line at its end never joins", "ab|\ncd", deleteEndOfLine, "ab|\ncd", kIns, ""},
    });
}

TEST(CursorEdit, EditsShareTheLinesTheyDoNotTouch) {
    // The lists hold the nearest line first: b, a before the cursor and e, f after it.
    Cursor c = cur("a\nb\nc|d\ne\nf");
    Cursor ins = insertText(pt("x\ny\n"), c);
    // The insertion puts "cx" and "y" in front of the old list, so two tails lead back to the very
    // list the old cursor holds.
    EXPECT_TRUE(ins.cLineZipper.lzBefore.tail().tail().sharesWith(c.cLineZipper.lzBefore));
    EXPECT_TRUE(ins.cLineZipper.lzAfter.sharesWith(c.cLineZipper.lzAfter));
    // Joining "cd" onto "b" uses up the nearest line above, so what is left is the old list's
    // tail. Deleting a line does the same with the list below, as "e" becomes current.
    Cursor joined = backspace(moveStartOfLine(c));
    EXPECT_TRUE(joined.cLineZipper.lzBefore.sharesWith(c.cLineZipper.lzBefore.tail()));
    EXPECT_TRUE(deleteLine(c).cLineZipper.lzAfter.sharesWith(c.cLineZipper.lzAfter.tail()));
    EXPECT_TRUE(delete_(c).cLineZipper.lzBefore.sharesWith(c.cLineZipper.lzBefore));
}

// Hand-built cursors that break the invariants: the edits compute from the fields with
// clamped prefixes and suffixes, and never repair the counters.
TEST(CursorEdit, BrokenCursorsFollowTheRulesLiterally) {
    const LineZipper abc{{pt("xy")}, pt("abc"), {}};
    struct Broken {
        const char *name;
        Cursor before;
        Op op;
        Cursor after;
    };
    // Counters and text are worked out separately. Deleting the line from column 2 at position 10
    // gives 10 - 2 = 8, though the line really starts at 3. Deleting to the start from column 5
    // takes 5 off the position but records just the three characters there are.
    const Broken cases[] = {
        {"insert past the line's end appends", Cursor{5, 9, 30, {}, {}, abc}, insert("q"),
         Cursor{5, 10, 31, pt("q"), {}, LineZipper{{pt("xy")}, pt("abcq"), {}}}},
        {"backspace at a negative column only moves the counters", Cursor{1, -1, 2, {}, {}, abc},
         backspace, Cursor{1, -2, 1, {}, {}, abc}},
        {"delete past the line's end removes nothing", Cursor{1, 7, 10, {}, {}, abc}, delete_,
         Cursor{1, 7, 10, {}, pt(""), abc}},
        {"delete at column -1 keeps the line and records its first character",
         Cursor{1, -1, 2, {}, {}, abc}, delete_, Cursor{1, -1, 2, {}, pt("a"), abc}},
        {"delete at column -2 keeps the line and records its first character",
         Cursor{1, -2, 2, {}, {}, abc}, delete_, Cursor{1, -2, 2, {}, pt("a"), abc}},
        {"delete line subtracts the column", Cursor{1, 2, 10, {}, {}, abc}, deleteLine,
         Cursor{1, 0, 8, {}, pt("abc\n"), LineZipper{{pt("xy")}, {}, {}}}},
        {"delete to the start from past the end", Cursor{1, 5, 10, {}, {}, abc}, deleteStartOfLine,
         Cursor{1, 0, 5, {}, pt("abc"), LineZipper{{pt("xy")}, {}, {}}}},
    };
    for (const Broken &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.op(k.before), k.after);
    }
}

} // namespace
} // namespace korvel::cursor
