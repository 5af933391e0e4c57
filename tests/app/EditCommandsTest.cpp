// Editing commands: their effect on text, point, clipboard, mode, the modified flag and
// the undo history, one table per kind of command.
#include "tests/app/AppTestUtil.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

// A history of one step that holds one edit, which is the shape a single command leaves when no
// group is open.
[[nodiscard]] List<EditGroup> oneStep(const Edit &e) {
    return List<EditGroup>().push(EditGroup().push(e));
}

// Fills the clipboard beforehand, so a test can tell a command that replaces it from one that
// leaves it alone.
[[nodiscard]] EditorState withClipboard(EditorState s, std::string_view text) {
    s.esClipboard = rope(text);
    return s;
}

struct TextCase {
    const char *name;
    // Either a plain command or one made for a pair of characters, as by cutPair(U'(', U')').
    EditorAction command;
    const char *before;
    const char *after;
    const char *clipboard; // "<none>" when the command does not clip
};

TEST(EditCommands, ChangeTextPointAndClipboardAsOneUndoStep) {
    // For pairs the point's place decides. In "f(a, (|b))" the inner pair is cut, on an opening
    // character that character's own pair, and in "{a{b|}c}", with the point on the inner closing
    // brace, the outer pair. Cutting the last line of "a\nbc" leaves the newline before it in
    // place.
    const TextCase cases[] = {
        {"Del", deleteCharForward, "ab|c", "ab|", "<none>"},
        {"Backspace", deleteCharBackward, "ab|c", "a|c", "<none>"},
        {"Backspace joins lines", deleteCharBackward, "ab\n|cd", "ab|cd", "<none>"},
        {"word right from its start", deleteWordRight, "foo |bar baz", "foo | baz", "<none>"},
        {"word right from a blank", deleteWordRight, "foo| bar", "foo|", "<none>"},
        {"word left", deleteWordLeft, "foo bar|", "foo |", "<none>"},
        {"word left over a blank", deleteWordLeft, "foo |bar", "|bar", "<none>"},
        {"cleanup keeps the last blank", cleanupWhitespaceAtPoint, "a   |  b", "a| b", "<none>"},
        {"cut to end of line", cutToEndOfLine, "ab|cd\nef", "ab|\nef", "cd"},
        {"cut to end of last line", cutToEndOfLine, "a\nb|cd", "a\nb|", "cd"},
        {"cut to start of line", cutToStartOfLine, "x\n  ab|cd", "x\n|cd", "  ab"},
        {"cut middle line", cutLine, "a\nb|c\nd", "a\n|d", "bc\n"},
        {"cut last line without newline", cutLine, "a\nb|c", "a\n|", "bc"},
        {"cut only line", cutLine, "a|bc", "|", "abc"},
        {"cut inner parentheses", cutPair(U'(', U')'), "f(a, (|b))", "f(a, |)", "(b)"},
        {"cut outer parentheses", cutPair(U'(', U')'), "f(|a, (b))", "f|", "(a, (b))"},
        {"cut from opening bracket", cutPair(U'[', U']'), "x|[a]y", "x|y", "[a]"},
        {"cut braces around a closing one", cutPair(U'{', U'}'), "{a{b|}c}", "|", "{a{b}c}"},
        {"cut from opening quote", cutPair(U'"', U'"'), "x |\"ab\" \"c\"", "x | \"c\"", "\"ab\""},
        {"cut single quotes", cutPair(U'\'', U'\''), "'a|b'c", "|c", "'ab'"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState before = stateWith(c.before);
        EditorState after = run(c.command, before);
        EXPECT_EQ(markedText(after), c.after);
        EXPECT_EQ(clipText(after), c.clipboard);
        EXPECT_TRUE(currentBuffer(after).modified);
        EXPECT_EQ(after._esMode, EditorMode::Command);
        // A cut fills the clipboard and deletes, yet it counts as one step, so a single undo has
        // to bring the whole text back.
        EXPECT_EQ(currentBuffer(after).undoStack.size(), 1u);
        EXPECT_FALSE(currentBuffer(after).undoGroupOpen);

        // Undo and redo are compared by text alone. The point may end up elsewhere than before the
        // command.
        EditorState undone = run(undoChange, after);
        EXPECT_EQ(currentBuffer(undone).text.toUtf8(), currentBuffer(before).text.toUtf8());
        EditorState redone = run(redoChange, undone);
        EXPECT_EQ(currentBuffer(redone).text.toUtf8(), currentBuffer(after).text.toUtf8());
    }
}

struct EmptyEditCase {
    const char *name;
    EditorAction command;
    // Serves as both the text before and the text expected after, since nothing is removed.
    const char *marked;
};

// At the edges these remove nothing, yet set the flag and record an empty deletion,
// which as a step of its own also ends the possibility of a redo.
TEST(EditCommands, EmptyDeletionsStillFlagAndRecordAStep) {
    const EmptyEditCase cases[] = {
        {"Del at the end", deleteCharForward, "abc|"},
        {"word right at the end", deleteWordRight, "abc|"},
        {"word left at the start", deleteWordLeft, "|abc"},
        {"cut to end at a line end", cutToEndOfLine, "ab|\ncd"},
        {"cut to start at a line start", cutToStartOfLine, "ab\n|cd"},
        {"cleanup without blanks", cleanupWhitespaceAtPoint, "a|b"},
    };
    for (const EmptyEditCase &c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = bufferWith(c.marked);
        // A redo entry is planted so that the empty deletion can be seen to clear it.
        b.redoStack = oneStep(Edit{1, EditType::Insert, rope("x")});
        EditorState after = run(c.command, stateWith(b));
        const Buffer &a = currentBuffer(after);
        EXPECT_EQ(markedText(after), c.marked);
        EXPECT_TRUE(a.modified);
        // The recorded step has the unchanged point as its position and an empty text. It takes up
        // a place in the history, so one undo is spent on it without a visible change.
        EXPECT_EQ(a.undoStack, oneStep(Edit{b.point, EditType::Delete, emptyRope()}));
        EXPECT_TRUE(a.redoStack.empty());
    }
}

TEST(EditCommands, CutOfNothingStillFillsTheClipboardWithEmptyText) {
    // The clipboard already holds "old", so the result shows a replacement. It has to be present
    // and empty, which is different from having no clipboard at all.
    EditorState after = run(cutToEndOfLine, withClipboard(stateWith("ab|\ncd"), "old"));
    ASSERT_TRUE(after.esClipboard.has_value());
    EXPECT_EQ(*after.esClipboard, emptyRope());
}

TEST(EditCommands, NothingToDoLeavesTheStateAsItWas) {
    struct Case {
        const char *name;
        EditorAction command;
        const char *marked;
    };
    // Backspace at the start differs from Del at the end, which does record an empty step. In "(a)
    // |b" the pair is closed before the point and does not enclose it, and in "\"a|b" no second
    // quote follows.
    const Case cases[] = {
        {"Backspace at the start", deleteCharBackward, "|abc"},
        {"no enclosing parentheses", cutPair(U'(', U')'), "(a) |b"},
        {"no quote after the point", cutPair(U'"', U'"'), "\"a|b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState before = withClipboard(stateWith(c.marked), "kept");
        EditorState after = run(c.command, before);
        // The whole buffer is compared, so neither the modified flag nor the undo history may
        // change when the command finds nothing to do.
        EXPECT_EQ(currentBuffer(after), currentBuffer(before));
        EXPECT_EQ(clipText(after), "kept");
    }
}

TEST(EditCommands, UndoAndRedoWithNothingToReplayOnlySetTheFlag) {
    for (const EditorAction &command : {EditorAction(undoChange), EditorAction(redoChange)}) {
        Buffer b = bufferWith("ab|c");
        Buffer after = currentBuffer(run(command, stateWith(b)));
        // The expected buffer differs from the original by the flag alone: the text, the point and
        // both stacks stay as they were.
        b.modified = true;
        EXPECT_EQ(after, b);
    }
}

TEST(EditCommands, EditsThatMoveThePointOffScreenScrollTheWindow) {
    // Backspace at the start of the window's first line lands on the line above it.
    Buffer b = bufferWith("a\nb\n|c\nd\ne", Window{2, 10, 2});
    EXPECT_EQ(currentBuffer(run(deleteCharBackward, stateWith(b))).window.top, 1);

    // Undo of an edit far above the window brings the window back to it.
    EditorState s =
        run(deleteCharForward, stateWith(bufferWith("|x\n1\n2\n3\n4\n5", Window{0, 10, 2})));
    Buffer far = currentBuffer(s);
    far = gotoPosition(pointMax(far), far);
    far.window.top = 4;
    EXPECT_EQ(currentBuffer(run(undoChange, withCurrentBuffer(s, far))).window.top, 0);
}

TEST(EditCommands, InsertNewlineCopiesTheIndentationOfThePointsLine) {
    struct Case {
        const char *name;
        bool smart;
        const char *before;
        const char *after;
    };
    // The whole indentation of the line is copied, even the part after the point. In "  |  abc"
    // the line has four blanks, so the new line gets four before the point and the two that
    // followed it come after. A tab is not copied.
    const Case cases[] = {
        {"from inside the indentation", true, "  |  abc", "  \n    |  abc"},
        {"from the middle of the line", true, "    ab|c", "    ab\n    |c"},
        {"at the end of the line", true, "x\n   abc|", "x\n   abc\n   |"},
        {"option off", false, "    ab|c", "    ab\n|c"},
        {"tab is no indentation", true, "\tab|c", "\tab\n|c"},
        {"no indentation", true, "ab|c", "ab\n|c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState s = stateWith(c.before, EditorMode::Editing);
        // Set in each case, so the result does not depend on the option's default.
        s._esOptions._optEnableSmartNewline = c.smart;
        EditorState after = run(insertNewline, s);
        EXPECT_EQ(markedText(after), c.after);
        EXPECT_TRUE(currentBuffer(after).modified);
        EXPECT_EQ(after._esMode, EditorMode::Editing);
    }
}

struct EnterCase {
    const char *name;
    EditorAction command;
    const char *before;
    const char *after;
    // Also decides the expected flag below: a command that recorded a step has changed the text.
    std::size_t undoSteps; // recorded before the group opens
};

TEST(EditCommands, InsertCommandsMoveThenEnterEditingWithAGroupOpen) {
    // A line opened below takes its indentation from the line it leaves, while one opened above
    // takes it from the line before: in "  x\na|bc" that gives two blanks although "abc" has none.
    // Above the first line there is nothing to copy, so the new line starts empty.
    const EnterCase cases[] = {
        {"at point", insertAtPoint, "ab|c", "ab|c", 0},
        {"after point", insertAfterPoint, "ab|c", "abc|", 0},
        {"after point at the end", insertAfterPoint, "abc|", "abc|", 0},
        {"before point", insertBeforePoint, "ab|c", "a|bc", 0},
        {"end of line", insertAtEndOfLine, "a|bc\nd", "abc|\nd", 0},
        {"start of line, smart", insertAtStartOfLine, "x\n  a|bc", "x\n  |abc", 0},
        {"line below keeps the indentation", openLineBelow, "  a|bc\nd", "  abc\n  |\nd", 1},
        {"line below the last line", openLineBelow, "a|b", "ab\n|", 1},
        {"line above takes the upper indentation", openLineAbove, "  x\na|bc", "  x\n  |\nabc", 1},
        {"line above the first line", openLineAbove, "  a|bc\nd", "|\n  abc\nd", 1},
        {"line above in an empty text", openLineAbove, "|", "|\n", 1},
    };
    for (const EnterCase &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState after = run(c.command, stateWith(c.before));
        const Buffer &a = currentBuffer(after);
        EXPECT_EQ(markedText(after), c.after);
        EXPECT_EQ(after._esMode, EditorMode::Editing);
        EXPECT_TRUE(a.undoGroupOpen);
        // The group is open but empty, so an opened line is not part of it. Text typed afterwards
        // collects in the group and can be undone without removing the line.
        EXPECT_TRUE(a.undoGroup.empty());
        EXPECT_EQ(a.undoStack.size(), c.undoSteps);
        // Moving the point does not count as a change. Only the commands that open a line set the
        // flag.
        EXPECT_EQ(a.modified, c.undoSteps > 0);
    }
}

TEST(EditCommands, InsertAtStartOfLineFollowsTheSmartOption) {
    EditorState s = stateWith("  a|bc");
    s._esOptions._optEnableSmartStartOfLine = false;
    // With the option off the point goes to the very start of the line. With it on, the same text
    // would give "  |abc", after the blanks.
    EXPECT_EQ(markedText(run(insertAtStartOfLine, s)), "|  abc");
}

TEST(EditCommands, ChangeCommandsCutAsOneStepThenEnterEditing) {
    // Changing a line keeps its newline, unlike cutting one, so typing goes on in an empty line at
    // the same place. At the end of the text the deletion is empty and yet counts as a step.
    const struct {
        const char *name;
        EditorAction command;
        const char *before;
        const char *after;
        const char *clipboard;
    } cases[] = {
        {"char forward", changeCharForward, "a|bc", "a|c", "<none>"},
        {"char forward at the end", changeCharForward, "abc|", "abc|", "<none>"},
        {"char backward", changeCharBackward, "ab|c", "a|c", "<none>"},
        {"to end of line", changeToEndOfLine, "a|bc\nd", "a|\nd", "bc"},
        {"to start of line", changeToStartOfLine, "ab|c", "|c", "ab"},
        {"line, newline kept", changeLine, "x\n  a|bc\nd", "x\n|\nd", "  abc"},
        {"pair", changePair(U'(', U')'), "f(a|b)g", "f|g", "(ab)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState after = run(c.command, stateWith(c.before));
        const Buffer &a = currentBuffer(after);
        EXPECT_EQ(markedText(after), c.after);
        EXPECT_EQ(clipText(after), c.clipboard);
        EXPECT_EQ(after._esMode, EditorMode::Editing);
        EXPECT_TRUE(a.undoGroupOpen);
        EXPECT_TRUE(a.modified);
        // The cut is recorded before the group opens. If it were part of the group, undoing the
        // typed text would also bring back what was cut.
        EXPECT_EQ(a.undoStack.size(), 1u);
        EXPECT_TRUE(a.undoGroup.empty());
    }
}

TEST(EditCommands, ChangePairWithoutAPairStillEntersEditing) {
    EditorState before = withClipboard(stateWith("a|b"), "kept");
    // A failed search for the pair does not stop the second half of the command. The mode changes
    // and a group opens, while the clipboard and the flag stay as they were.
    EditorState after = run(changePair(U'(', U')'), before);
    EXPECT_EQ(markedText(after), "a|b");
    EXPECT_EQ(clipText(after), "kept");
    EXPECT_EQ(after._esMode, EditorMode::Editing);
    EXPECT_TRUE(currentBuffer(after).undoGroupOpen);
    EXPECT_FALSE(currentBuffer(after).modified);
}

TEST(EditCommands, ExitToCommandModeClosesTheGroupAndDropsTheSelection) {
    Buffer b = bufferWith("ab|c");
    // With a group open the insertion goes into the group and not yet onto the undo stack.
    b = insertTextUndoable(rope("x"), beginUndoGroup(b));
    b.selectionRanges = {{0, 2}};
    EditorState s = stateWith(b, EditorMode::Selection);
    s.esSelection = SelectionState{SelectionMode::LineWise, {0, 1, 3}};

    EditorState after = run(exitToCommandMode, s);
    Buffer expected = b;
    expected.undoGroupOpen = false;
    expected.undoGroup = {};
    // Closing the group turns its content into one step. The position is 3, the point after
    // inserting at 2.
    expected.undoStack = oneStep(Edit{3, EditType::Insert, rope("x")});
    expected.selectionRanges = {};
    EXPECT_EQ(currentBuffer(after), expected);
    EXPECT_EQ(after._esMode, EditorMode::Command);
    EXPECT_FALSE(after.esSelection.has_value());
}

// Through the real key dispatch: "u" "t", two letters, Esc, then "z" twice.
TEST(EditCommandsByKeys, OpenedLineAndTypingAreTwoUndoSteps) {
    // The first two keys open the line below with two blanks of indentation. The mode is then
    // Editing, so "x" and "y" are typed as text and not looked up as commands.
    EditorState s = typeKeys(stateWith("  a|b\nc"), "utxy");
    EXPECT_EQ(markedText(s), "  ab\n  xy|\nc");
    s = press(s, namedEvent(KeyKind::Esc));
    EXPECT_EQ(s._esMode, EditorMode::Command);
    // One step is the opened line with its indentation, and the other is the typed text, which Esc
    // completes by closing the group.
    EXPECT_EQ(currentBuffer(s).undoStack.size(), 2u);

    s = typeKeys(s, "z");
    // The first undo takes away the letters and leaves the opened line with its two blanks. The
    // second removes that line.
    EXPECT_EQ(currentBuffer(s).text.toUtf8(), "  ab\n  \nc");
    s = typeKeys(s, "z");
    EXPECT_EQ(currentBuffer(s).text.toUtf8(), "  ab\nc");
    // Redo replays both steps in their original order and ends with the full text again.
    s = typeKeys(s, "ZZ");
    EXPECT_EQ(currentBuffer(s).text.toUtf8(), "  ab\n  xy\nc");
}

TEST(EditCommandsByKeys, ChangeAtTheEndRecordsAnEmptyDeletionAndEntersEditing) {
    EditorState s = typeKeys(stateWith("abc|"), "on");
    const Buffer &b = currentBuffer(s);
    EXPECT_EQ(markedText(s), "abc|");
    EXPECT_EQ(s._esMode, EditorMode::Editing);
    EXPECT_TRUE(b.undoGroupOpen);
    EXPECT_TRUE(b.modified);
    // The deletion at position 3 found nothing to remove, but it is recorded before Editing mode
    // starts.
    EXPECT_EQ(b.undoStack, oneStep(Edit{3, EditType::Delete, emptyRope()}));
}

TEST(EditCommandsByKeys, LeavingEditingAddsAStepOnlyAfterTyping) {
    EditorState idle = press(typeKeys(stateWith("ab|"), "uu"), metaEvent(U'm'));
    EXPECT_EQ(idle._esMode, EditorMode::Command);
    // The group was opened and closed without an edit in it. An empty group is dropped and not
    // recorded, so entering and leaving the mode costs no undo.
    EXPECT_TRUE(currentBuffer(idle).undoStack.empty());

    EditorState typed = typeKeys(stateWith("ab|"), "uu");
    typed = press(typed,
                  {charEvent(U'c'), namedEvent(KeyKind::Enter), charEvent(U'd'), metaEvent(U'm')});
    EXPECT_EQ(markedText(typed), "abc\nd|");
    // Both letters and the newline between them were typed in one group, so they form a single
    // step.
    EXPECT_EQ(currentBuffer(typed).undoStack.size(), 1u);
    EXPECT_EQ(currentBuffer(run(undoChange, typed)).text.toUtf8(), "ab");
}

TEST(EditCommandsByKeys, ChangeThenTypingUndoesInTwoSteps) {
    // The first two keys cut "bc" to the end of the line and enter Editing mode, and the letters
    // after them are typed.
    EditorState s = typeKeys(stateWith("a|bc"), "oNxy");
    s = press(s, namedEvent(KeyKind::Esc));
    EXPECT_EQ(markedText(s), "axy|");
    s = typeKeys(s, "z");
    // The first undo removes the typed "xy" and does not yet restore "bc", which takes the second.
    EXPECT_EQ(currentBuffer(s).text.toUtf8(), "a");
    s = typeKeys(s, "z");
    EXPECT_EQ(currentBuffer(s).text.toUtf8(), "abc");
}

} // namespace
} // namespace korvel
