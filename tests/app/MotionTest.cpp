// Motion, mark, scrolling, buffer-switching and option commands.
#include "tests/app/AppTestUtil.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

std::string lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(Motion, CommandsMoveThePoint) {
    struct Case {
        const char *name;
        EditorAction command;
        std::string before;
        std::string after;
    };
    // The two vertical limits differ: down on the last line goes to the end of that line, but up
    // on the first line leaves the point alone. Word right stops behind a word, so from the blank
    // in "ab cd" it passes over cd to the end.
    const Case cases[] = {
        {"right", goRight, "a|b", "ab|"},
        {"right over a line end", goRight, "a|\nb", "a\n|b"},
        {"right at the end", goRight, "ab|", "ab|"},
        {"left", goLeft, "a|b", "|ab"},
        {"left at the start", goLeft, "|ab", "|ab"},
        {"down", goDown, "ab|c\ndefg", "abc\nde|fg"},
        {"down on the last line", goDown, "ab\nc|de", "ab\ncde|"},
        {"up", goUp, "abc\nde|f", "ab|c\ndef"},
        {"up on the first line", goUp, "ab|c\nd", "ab|c\nd"},
        {"word right", goWordRight, "a|b cd", "ab| cd"},
        {"word right from a blank", goWordRight, "ab| cd", "ab cd|"},
        {"word left", goWordLeft, "ab c|d", "ab |cd"},
        {"word left over a line end", goWordLeft, "ab\n|cd", "|ab\ncd"},
        {"end of line", goEndOfLine, "a|bc\nd", "abc|\nd"},
        {"start of line", goStartOfLine, "abc\nd|e", "abc\n|de"},
        {"end of text", goEndOfText, "a|b\ncd", "ab\ncd|"},
        {"start of text", goStartOfText, "ab\nc|d", "|ab\ncd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The marker is put back into the resulting text, so this one comparison covers both the
        // point and the unchanged characters.
        EXPECT_EQ(markedText(run(c.command, stateWith(c.before))), c.after);
    }
}

TEST(Motion, OnlyTheCurrentBufferChanges) {
    // The state is filled with values that differ from a fresh one (mode, selection, clipboard,
    // search context), so that a motion which resets any of them is noticed.
    EditorState s = stateWithBuffers({bufferWith("x|y"), bufferWith("a|bc"), bufferWith("z|")}, 1);
    s._esMode = EditorMode::Selection;
    s.esSelection = SelectionState{SelectionMode::CharWise, {0, 0, 3}};
    s.esClipboard = RopeText::fromUtf8("clip");
    s._esSearchContext = SearchContext{2, Direction::Backward};
    // Sets the modified flag and opens an undo group, so the loop can check that a motion neither
    // clears the flag nor closes the group.
    s._esBufferZipper.bzAt = beginUndoGroup(flagModified(currentBuffer(s)));
    for (EditorAction command :
         {EditorAction(goRight), EditorAction(goDown), EditorAction(goPageUp),
          EditorAction(goWordRight), EditorAction(goStartOfLine), EditorAction(jumpToMark)}) {
        const EditorState r = run(command, s);
        EditorState expected = s;
        // Takes the current buffer from the result and everything else from the input. The
        // comparison therefore leaves that one buffer out, and the lines after it check its flags
        // and text.
        expected._esBufferZipper.bzAt = currentBuffer(r);
        EXPECT_TRUE(sameState(r, expected));
        EXPECT_TRUE(currentBuffer(r).modified);
        EXPECT_TRUE(currentBuffer(r).undoGroupOpen);
        EXPECT_EQ(currentBuffer(r).text, currentBuffer(s).text);
    }
}

TEST(Motion, VerticalMotionsKeepAimingAtTheGoalColumn) {
    const EditorState s = stateWith("abcdefgh|ij\nabc\nabcdefghijkl");
    const EditorState once = run(goDown, s);
    EXPECT_EQ(markedText(once), "abcdefghij\nabc|\nabcdefghijkl");
    // The point stops at column 3, the end of "abc", but the goal stays 8. That is why the next
    // step down lands on column 8 of the longer line.
    EXPECT_EQ(currentBuffer(once).goalColumn, 8);
    EXPECT_EQ(markedText(run(goDown, once)), "abcdefghij\nabc\nabcdefgh|ijkl");
    // A horizontal motion resets it.
    EXPECT_EQ(currentBuffer(run(goLeft, once)).goalColumn, 2);
}

// With an indent of 2 the point goes from column 5 to 2, then to 0, then forward to 2 again. The
// third press shows that the command can also move right.
TEST(Motion, SmartStartOfLineAlternatesBetweenIndentAndColumnZero) {
    EditorState s = stateWith("  abc|");
    s = run(goStartOfLine, s);
    EXPECT_EQ(markedText(s), "  |abc");
    s = run(goStartOfLine, s);
    EXPECT_EQ(markedText(s), "|  abc");
    s = run(goStartOfLine, s);
    EXPECT_EQ(markedText(s), "  |abc");

    EditorState plain = stateWith("  abc|");
    plain._esOptions._optEnableSmartStartOfLine = false;
    // The second press starts from column 0 and must stay there, where the smart variant would
    // move on to the indent.
    for (int i = 0; i < 2; ++i) {
        plain = run(goStartOfLine, plain);
        EXPECT_EQ(markedText(plain), "|  abc");
    }
}

TEST(Motion, MotionsScrollTheWindowJustEnough) {
    const Window window{0, 98, 20};
    const EditorState s = stateWith(bufferWith("|" + lines(50), window));
    const EditorState paged = run(goPageDown, s);
    EXPECT_EQ(pointLine(currentBuffer(paged)), 20);
    EXPECT_EQ(currentBuffer(paged).window, (Window{1, 98, 20}));
    const EditorState end = run(goEndOfText, s);
    EXPECT_EQ(currentBuffer(end).window.top, 50 - 20 + 1);
    const EditorState back = run(goPageUp, end);
    EXPECT_EQ(pointLine(currentBuffer(back)), 30);
    EXPECT_EQ(currentBuffer(back).window.top, 30);
    // Near the end a page goes to the last line.
    EXPECT_EQ(pointLine(currentBuffer(run(goPageDown, run(goPageDown, paged)))), 50);
    // Inside the window nothing scrolls.
    EXPECT_EQ(currentBuffer(run(goDown, s)).window, window);
}

TEST(Motion, RecentringMovesTheWindowEvenWhenThePointIsVisible) {
    Buffer b = bufferWith(lines(50), Window{0, 98, 20});
    b = gotoPosition(b.text.lineStart(15), b);
    const EditorState r = run(redisplayCurrentBuffer, stateWith(b));
    EXPECT_EQ(currentBuffer(r).window.top, 5);
    EXPECT_EQ(currentBuffer(r).point, b.point);
}

TEST(Motion, JumpsToTheLastChange) {
    struct Case {
        const char *name;
        std::optional<Range> lastChange;
        std::int64_t toFirst;
        std::int64_t toSecond;
    };
    // The start command goes to the first number of the range and the end command to the second.
    // After a deletion the range is empty and both meet. A range of 30 to 40 in a text of 20
    // characters is limited to 20, the end of the text.
    const Case cases[] = {
        {"typing", Range{12, 13}, 12, 13},
        {"a paste", Range{10, 15}, 10, 15},
        {"a deletion", Range{5, 5}, 5, 5},
        {"beyond a text grown shorter", Range{30, 40}, 20, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = bufferWith("|" + std::string(20, 'x'));
        b.lastChange = c.lastChange;
        const EditorState s = stateWith(b);
        EXPECT_EQ(currentBuffer(run(jumpToChangeStart, s)).point, c.toFirst);
        EXPECT_EQ(currentBuffer(run(jumpToChangeEnd, s)).point, c.toSecond);
        // jumpToChange builds an action from a flag, true for the start and false for the end, and
        // must agree with the two named commands.
        EXPECT_EQ(currentBuffer(run(jumpToChange(true), s)).point, c.toFirst);
        EXPECT_EQ(currentBuffer(run(jumpToChange(false), s)).point, c.toSecond);
    }
    // Without a change nothing moves, the window included.
    const EditorState unedited = stateWith(bufferWith(lines(50) + "|", Window{0, 98, 20}));
    EXPECT_TRUE(sameState(run(jumpToChangeStart, unedited), unedited));
    EXPECT_TRUE(sameState(run(jumpToChangeEnd, unedited), unedited));
}

TEST(Motion, MarkIsSetAtThePointAndVisited) {
    const EditorState unset = stateWith("abc|def");
    // With no mark set the jump goes to the start of the text.
    EXPECT_EQ(markedText(run(jumpToMark, unset)), "|abcdef");
    const EditorState marked = run(setMarkAtPoint, unset);
    EXPECT_EQ(currentBuffer(marked).mark, 3);
    EXPECT_EQ(currentBuffer(marked).window, currentBuffer(unset).window);
    // The point is first moved to the end of the text, so returning to offset 3 can only come from
    // the mark.
    EXPECT_EQ(markedText(run(jumpToMark, run(goEndOfText, marked))), "abc|def");
}

TEST(Motion, SwitchingBuffersStopsAtTheEnds) {
    const Buffer p = bufferWith("p|"), q = bufferWith("q|"), r = bufferWith("r|");
    // The index counts from 0, so q is the current buffer, with one neighbour on each side.
    const EditorState s = stateWithBuffers({p, q, r}, 1);
    const EditorState next = run(switchToNextBuffer, s);
    EXPECT_EQ(markedText(next), "r|");
    EXPECT_TRUE(sameState(run(switchToNextBuffer, next), next));
    // Stepping forward and back must restore the whole state, so the order of the buffers and
    // their contents survive the moves.
    EXPECT_TRUE(sameState(run(switchToPreviousBuffer, next), s));
    const EditorState first = run(switchToPreviousBuffer, s);
    EXPECT_EQ(markedText(first), "p|");
    EXPECT_TRUE(sameState(run(switchToPreviousBuffer, first), first));
}

TEST(Motion, TogglesFlipOneOptionEach) {
    struct Case {
        const char *name;
        EditorAction command;
        // A pointer to the member lets one loop body flip the option of each case and leave the
        // rest of the expected state as it was.
        bool Options::*field;
    };
    const Case cases[] = {
        {"line numbers", toggleLineNumbers, &Options::_optShowLineNumbers},
        {"smart newline", toggleSmartNewline, &Options::_optEnableSmartNewline},
        {"smart start of line", toggleSmartStartOfLine, &Options::_optEnableSmartStartOfLine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EditorState s = stateWith("a|b");
        const EditorState once = run(c.command, s);
        EditorState expected = s;
        expected._esOptions.*c.field = !(s._esOptions.*c.field);
        EXPECT_TRUE(sameState(once, expected));
        EXPECT_TRUE(sameState(run(c.command, once), s));
        // Commands return a new state. This checks that the one passed in still has its default
        // options after two runs.
        EXPECT_EQ(s._esOptions, defaultOptions());
    }
}

} // namespace
} // namespace korvel
