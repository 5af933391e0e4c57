/*
 * Checks the motions of Cursor: single steps, steps repeated under a predicate, jumps to the ends
 * of a line or the text, and jumps to a position. Tables in the "|" notation go through runCases,
 * which compares whole cursors. Further tests look at the order in which predicates are asked, at
 * the sharing of line lists, and at cursors whose counters do not fit their lines.
 */
#include "tests/cursor/CursorTestUtil.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvel::cursor {
namespace {

using Op = std::function<Cursor(const Cursor &)>;

// Motions keep the last texts: every case starts with these and expects them back.
Cursor at(const char *notation) {
    return cur(notation, "ins", "del");
}

struct Case {
    const char *name;
    const char *before;
    Op op;
    const char *after;
};

// Equality covers the counters too, so a motion that reaches the right place with a wrong
// cPosition fails.
void runCases(std::initializer_list<Case> cases) {
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.op(at(k.before)), at(k.after));
    }
}

// With this predicate a repeated motion ends only because it stops at the edge of the text.
const auto always = [](const Cursor &) { return true; };
const auto never = [](const Cursor &) { return false; };

// Moving up or down does not keep the column: it lands at 0, but on the first or last line
// respectively the cursor stays put, column included. Going left over a break lands at the end of
// the line above, going right at the start of the line below.
TEST(CursorMotion, SingleSteps) {
    runCases({
        {"up on the first line", "a|b\ncd", moveUp, "a|b\ncd"},
        {"up lands at column 0", "x\nabcd\nef|g", moveUp, "x\n|abcd\nefg"},
        {"down on the last line", "ab\nc|d", moveDown, "ab\nc|d"},
        {"down lands at column 0", "a|bc\nde\nf", moveDown, "abc\n|de\nf"},
        {"left at the start of the text", "|ab\nc", moveLeft, "|ab\nc"},
        {"left within a line", "ab|c", moveLeft, "a|bc"},
        {"left across a line break", "abcd\n|ef", moveLeft, "abcd|\nef"},
        {"left onto an empty line", "a\n\n|b", moveLeft, "a\n|\nb"},
        {"right at the end of the text", "a\nbc|", moveRight, "a\nbc|"},
        {"right within a line", "a|bc", moveRight, "ab|c"},
        {"right across a line break", "ab|\ncd", moveRight, "ab\n|cd"},
        {"right over a wide character", "|\U0001F600x", moveRight, "\U0001F600|x"},
    });
}

// A line break counts as one position: from 5, the start of "ef", left goes to 4, the end of
// "abcd".
TEST(CursorMotion, LeftAndRightChangeThePositionByOne) {
    Cursor c = at("abcd\n|ef");
    EXPECT_EQ(moveLeft(c).cPosition, c.cPosition - 1);
    Cursor d = at("ab|\ncd");
    EXPECT_EQ(moveRight(d).cPosition, d.cPosition + 1);
}

TEST(CursorMotion, StepWhilePredicateHolds) {
    // At the end of a line there is no character to read, so the column is tested first. The
    // answer there is true, which lets the walk cross the break and go on.
    auto notOnB = [](const Cursor &c) {
        const PackedText &line = c.cLineZipper.lzAt;
        return c.cColumn >= line.length() || line[c.cColumn] != U'b';
    };
    runCases({
        {"left while always", "ab\nc\nd|e",
         [](const Cursor &c) { return moveLeftWhile(always, c); }, "|ab\nc\nde"},
        {"right while always", "a|b\nc\nde",
         [](const Cursor &c) { return moveRightWhile(always, c); }, "ab\nc\nde|"},
        {"left while never", "ab\nc|d", [](const Cursor &c) { return moveLeftWhile(never, c); },
         "ab\nc|d"},
        {"right while never", "ab\nc|d", [](const Cursor &c) { return moveRightWhile(never, c); },
         "ab\nc|d"},
        {"right until a character", "a|xy\nzbc",
         [&](const Cursor &c) { return moveRightWhile(notOnB, c); }, "axy\nz|bc"},
        {"left until a position", "ab\ncd|",
         [](const Cursor &c) {
             return moveLeftWhile([](const Cursor &x) { return !onPosition(1, x); }, c);
         },
         "a|b\ncd"},
        {"left while at the end of a line", "ab\ncd|",
         [](const Cursor &c) { return moveLeftWhile(onEndOfLine, c); }, "ab\nc|d"},
    });
}

// The predicate is asked before each step, the first included, and the cursor it rejects is the
// result. Here 1 and 2 pass and 3, the start of "cd", stops the walk without a further step.
TEST(CursorMotion, PredicateSeesStartingCursorAndEveryStep) {
    std::vector<std::int64_t> seen;
    Cursor c = moveRightWhile(
        [&](const Cursor &x) {
            seen.push_back(x.cPosition);
            return x.cPosition < 3;
        },
        at("a|b\ncd"));
    EXPECT_EQ(c, at("ab\n|cd"));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(CursorMotion, LineAndTextEnds) {
    runCases({
        {"start of line", "ab\ncd|e", moveStartOfLine, "ab\n|cde"},
        {"start of an empty line", "ab\n|\nc", moveStartOfLine, "ab\n|\nc"},
        {"start of line at column 0 stays", "ab\n|cd", moveStartOfLine, "ab\n|cd"},
        {"end of line", "ab\nc|de\nf", moveEndOfLine, "ab\ncde|\nf"},
        {"end of an empty line", "ab\n|\nc", moveEndOfLine, "ab\n|\nc"},
        {"end of line at its end stays", "ab|\ncd", moveEndOfLine, "ab|\ncd"},
        {"start of text from the first line", "ab|c\nd", moveStartOfText, "|abc\nd"},
        {"start of text from below", "a\nb\nc|d\ne", moveStartOfText, "|a\nb\ncd\ne"},
        {"end of text on one empty line", "|", moveEndOfText, "|"},
        {"end of text", "a|b\ncd\nef", moveEndOfText, "ab\ncd\nef|"},
        {"end of text with an empty last line", "|ab\n", moveEndOfText, "ab\n|"},
    });
}

// At the start lzBefore is "two", "one". Walking up moves "three" and then "two" in front of
// "four", which puts the lines below back in text order.
TEST(CursorMotion, StartOfTextRebuildsTheZipperInTextOrder) {
    Cursor c = moveStartOfText(at("one\ntwo\nthr|ee\nfour"));
    EXPECT_EQ(c.cLineZipper.lzAt, pt("one"));
    EXPECT_EQ(c.cLineZipper.lzAfter, (List<PackedText>{pt("two"), pt("three"), pt("four")}));
    EXPECT_EQ(cursorToText(c), pt("one\ntwo\nthree\nfour\n"));
}

TEST(CursorMotion, GotoPositionClampsToTheText) {
    // Position p is captured by value for use after this call. The largest reachable position is
    // the end of the last line, one less than the length of the text with its final break: for
    // "ab\ncd" that length is 6, so 6 and 100 both give 5, and -5 gives 0.
    auto go = [](std::int64_t p) { return [p](const Cursor &c) { return gotoPosition(p, c); }; };
    runCases({
        {"forward across lines", "|ab\ncd\ne", go(4), "ab\nc|d\ne"},
        {"backward across lines", "ab\ncd\ne|", go(1), "a|b\ncd\ne"},
        {"to the line break's offset", "|ab\ncd", go(2), "ab|\ncd"},
        {"to the current position", "ab\nc|d", go(4), "ab\nc|d"},
        {"past the end", "a|b\ncd", go(100), "ab\ncd|"},
        {"to the text's length", "a|b\ncd", go(6), "ab\ncd|"},
        {"below zero", "ab\nc|d", go(-5), "|ab\ncd"},
    });
}

// Crossing a line end moves one line between the lists: going down pushes "c" on lzBefore and
// drops the head of lzAfter, going up does the reverse. Neither copies the remaining lines.
TEST(CursorMotion, StepsShareTheUntouchedLines) {
    Cursor c = at("a\nb\nc|\nd\ne");
    Cursor down = moveRight(c);
    EXPECT_TRUE(down.cLineZipper.lzBefore.tail().sharesWith(c.cLineZipper.lzBefore));
    EXPECT_TRUE(down.cLineZipper.lzAfter.sharesWith(c.cLineZipper.lzAfter.tail()));
    Cursor up = moveUp(c);
    EXPECT_TRUE(up.cLineZipper.lzBefore.sharesWith(c.cLineZipper.lzBefore.tail()));
    EXPECT_TRUE(up.cLineZipper.lzAfter.tail().sharesWith(c.cLineZipper.lzAfter));
}

// A hand-built cursor that breaks the invariants gets what the rules compute from its
// fields; nothing is checked or repaired.
TEST(CursorMotion, BrokenCursorsFollowTheRulesLiterally) {
    const LineZipper one{{}, pt("abc"), {}};
    const LineZipper two{{pt("xy")}, pt("abc"), {pt("z")}};
    struct Broken {
        const char *name;
        Cursor before;
        Op op;
        Cursor after;
    };
    // Moving up computes 20 - 2 - (2 + 1) = 15: back to column 0, then over "xy" and its break.
    // Moving down computes 8 - 5 + 3 + 1 = 7 from the length of "abc". Moving left on the first
    // line at column 0 or below sets column and position to 0 but leaves cLine, as the 3 shows.
    const Broken cases[] = {
        {"left at column 0 of the first line resets the position", Cursor{3, 0, 9, {}, {}, one},
         moveLeft, Cursor{3, 0, 0, {}, {}, one}},
        {"left at a negative column of the first line", Cursor{0, -2, 7, {}, {}, one}, moveLeft,
         Cursor{0, 0, 0, {}, {}, one}},
        {"right from past the line's end on the last line", Cursor{0, 5, 5, {}, {}, one}, moveRight,
         Cursor{0, 5, 5, {}, {}, one}},
        {"right from a negative column", Cursor{0, -1, 4, {}, {}, one}, moveRight,
         Cursor{0, 0, 5, {}, {}, one}},
        {"up computes the position from its fields", Cursor{7, 2, 20, {}, {}, two}, moveUp,
         Cursor{6, 0, 15, {}, {}, LineZipper{{}, pt("xy"), {pt("abc"), pt("z")}}}},
        {"down from past the line's end", Cursor{1, 5, 8, {}, {}, two}, moveDown,
         Cursor{2, 0, 7, {}, {}, LineZipper{{pt("abc"), pt("xy")}, pt("z"), {}}}},
        {"start of text resets the counters", Cursor{4, 2, 9, {}, {}, two}, moveStartOfText,
         Cursor{0, 0, 0, {}, {}, LineZipper{{}, pt("xy"), {pt("abc"), pt("z")}}}},
    };
    for (const Broken &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.op(k.before), k.after);
    }
}

} // namespace
} // namespace korvel::cursor
