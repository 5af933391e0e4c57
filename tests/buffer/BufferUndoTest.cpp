/*
 * Exercises the undo and redo state that a Buffer carries with its text. Edits gather in
 * undoGroup, newest first; closing the group puts it on undoStack, undo reverses the top group and
 * moves it to redoStack, and redo moves it back. The operations return a new Buffer and leave
 * their argument as it was, so states before and after can be compared.
 */
#include "tests/buffer/BufferTestUtil.hpp"

namespace korvel {
namespace {

using test::buf;
using test::rope;
using test::show;

// For an insertion `at` is the point after the text: typing "a" at 0 is recorded as ins(1, "a").
Edit ins(std::int64_t at, const char *text) {
    return Edit{at, EditType::Insert, rope(text)};
}
// For a deletion `at` is the offset where the removed text began, which is where the point stands
// afterwards.
Edit del(std::int64_t at, const char *text) {
    return Edit{at, EditType::Delete, rope(text)};
}

TEST(BufferUndo, EmptyStacksChangeNothing) {
    Buffer b = buf("ab|c");
    EXPECT_EQ(undo(b), b);
    EXPECT_EQ(redo(b), b);
}

TEST(BufferUndo, GroupOfTwoInsertionsGoesBackAndForthWhole) {
    Buffer b = beginUndoGroup(buf("|"));
    b = insertTextUndoable(rope("a"), b);
    b = insertTextUndoable(rope("b"), b);
    EXPECT_EQ(b.undoGroup, (EditGroup{ins(2, "b"), ins(1, "a")}));
    b = endUndoGroup(b);
    EditGroup group{ins(2, "b"), ins(1, "a")};
    EXPECT_EQ(b.undoStack, List<EditGroup>{group});

    Buffer undone = undo(b);
    EXPECT_EQ(show(undone), "|");
    EXPECT_TRUE(undone.undoStack.empty());
    // The group moves over in its stored order, newest first, so redo has to walk it from the
    // back: "a" at 0, then "b" at 1.
    EXPECT_EQ(undone.redoStack, List<EditGroup>{group});
    // The last replayed step removed the first letter.
    EXPECT_EQ(undone.lastDeletedText, rope("a"));

    Buffer redone = redo(undone);
    EXPECT_EQ(show(redone), "ab|");
    EXPECT_EQ(redone.lastInsertedText, rope("b"));
    EXPECT_EQ(redone.undoStack, List<EditGroup>{group});
    EXPECT_TRUE(redone.redoStack.empty());
    EXPECT_EQ(show(undo(redone)), "|");
}

TEST(BufferUndo, DeletionComesBackBeforeThePoint) {
    Buffer b = deleteTextUndoable(3, gotoPosition(4, buf("0123456789")));
    EXPECT_EQ(show(b), "0123|789");
    Buffer undone = undo(b);
    EXPECT_EQ(show(undone), "0123|456789");
    EXPECT_EQ(undone.goalColumn, 4);
    EXPECT_EQ(show(redo(undone)), "0123|789");
}

TEST(BufferUndo, MarkFollowsTheReplayedSteps) {
    Buffer b = buf("ab|cd");
    b.mark = 3;
    b = insertTextUndoable(rope("XY"), b); // mark 5
    EXPECT_EQ(b.mark, 5);
    EXPECT_EQ(undo(b).mark, 3);
    Buffer start = gotoPosition(1, buf("abcdef"));
    start.mark = 2;
    Buffer d = deleteTextUndoable(3, start);
    EXPECT_EQ(d.mark, 1); // swallowed by the deletion
    // Undo puts three characters back at 1, and a mark at the very place of an insertion is pushed
    // along: 1 + 3 = 4, not the original 2.
    EXPECT_EQ(undo(d).mark, 4);
    EXPECT_EQ(redo(undo(d)).mark, 1);
}

// Outside a group an insertion closes at once as its own group and empties redoStack; inside one
// the clearing is put off until endUndoGroup.
TEST(BufferUndo, ClosedChangesEmptyRedoButGatheredOnesWaitForTheGroup) {
    Buffer b = undo(insertTextUndoable(rope("x"), buf("|")));
    ASSERT_EQ(b.redoStack.size(), 1u);
    EXPECT_TRUE(insertTextUndoable(rope("y"), b).redoStack.empty());

    Buffer open = insertTextUndoable(rope("y"), beginUndoGroup(b));
    EXPECT_EQ(open.redoStack.size(), 1u);
    EXPECT_TRUE(endUndoGroup(open).redoStack.empty());
}

TEST(BufferUndo, EndingAnEmptyGroupKeepsRedo) {
    Buffer b = undo(insertTextUndoable(rope("x"), buf("|")));
    Buffer ended = endUndoGroup(beginUndoGroup(b));
    EXPECT_EQ(ended, b);
    EXPECT_EQ(show(redo(ended)), "x|");
}

TEST(BufferUndo, PushingAnEmptyGroupMakesAnUndoThatOnlyMovesIt) {
    // Unlike endUndoGroup, pushUndoGroup does not skip an empty group, so one undo is spent on it.
    Buffer b = pushUndoGroup(buf("a|b"));
    EXPECT_EQ(b.undoStack, List<EditGroup>{EditGroup{}});
    Buffer undone = undo(b);
    EXPECT_EQ(show(undone), "a|b");
    EXPECT_TRUE(undone.undoStack.empty());
    EXPECT_EQ(undone.redoStack, List<EditGroup>{EditGroup{}});
}

TEST(BufferUndo, PushKeepsTheGroupAndItsFlag) {
    Buffer b = insertTextUndoable(rope("x"), beginUndoGroup(buf("|")));
    Buffer pushed = pushUndoGroup(b);
    EXPECT_TRUE(pushed.undoGroupOpen);
    EXPECT_EQ(pushed.undoGroup, b.undoGroup);
    EXPECT_EQ(pushed.undoStack, List<EditGroup>{b.undoGroup});
}

TEST(BufferUndo, CommitOnlyClosesAClosedGroup) {
    Buffer open = insertTextUndoable(rope("x"), beginUndoGroup(buf("|")));
    EXPECT_EQ(commitUndoGroup(open), open);
    // Lowering the flag by hand leaves edits in a group that is no longer open; commitUndoGroup
    // then pushes them and empties undoGroup.
    Buffer leftOver = open;
    leftOver.undoGroupOpen = false;
    Buffer committed = commitUndoGroup(leftOver);
    EXPECT_EQ(committed.undoStack, List<EditGroup>{EditGroup{ins(1, "x")}});
    EXPECT_TRUE(committed.undoGroup.empty());
}

TEST(BufferUndo, UndoWithAnOpenGroupTakesBackTheNewestClosedGroup) {
    Buffer b = insertTextUndoable(rope("a"), buf("|"));
    b = insertTextUndoable(rope("b"), beginUndoGroup(b));
    // The text is "ab" here; undoing ins(1, "a") cuts the character at 0 and leaves "b" with the
    // point before it.
    Buffer undone = undo(b);
    EXPECT_TRUE(undone.undoGroupOpen);
    EXPECT_EQ(undone.undoGroup, b.undoGroup);
    EXPECT_EQ(show(undone), "|b");
}

TEST(BufferUndo, GoTakesBackEditsInListOrder) {
    Buffer b = buf("abXcd|");
    // ins(3, "X") is undone first by cutting offset 2, giving "abcd"; del(1, "Q") then puts "Q"
    // back at 1 with the point before it.
    Buffer r = go(EditGroup{ins(3, "X"), del(1, "Q")}, b);
    EXPECT_EQ(show(r), "a|Qbcd");
    EXPECT_EQ(go(EditGroup{}, b), b);
}

TEST(BufferUndo, SettersChangeOneField) {
    Buffer b = buf("ab|c");
    b.selectionRanges = {{0, 1}, {2, 3}};
    Buffer marked = setMark(b);
    EXPECT_EQ(marked.mark, 2);
    EXPECT_EQ(moveLeft(marked).mark, 2);
    Buffer expected = b;
    expected.selectionRanges = {};
    EXPECT_EQ(clearSelectionRanges(b), expected);
    Buffer begun = beginUndoGroup(beginUndoGroup(b));
    expected = b;
    expected.undoGroupOpen = true;
    EXPECT_EQ(begun, expected);
}

TEST(BufferUndo, RecordEditTakesTheLastTextAtThePoint) {
    Buffer b = buf("ab|c");
    b.lastInsertedText = rope("i");
    b.lastDeletedText = rope("d");
    // The inner call runs first, so the insertion is the older edit and comes second in the group.
    Buffer r = recordEdit(EditType::Delete, recordEdit(EditType::Insert, b));
    EXPECT_EQ(r.undoGroup, (EditGroup{del(2, "d"), ins(2, "i")}));
    EXPECT_TRUE(r.undoStack.empty());
    EXPECT_FALSE(r.undoGroupOpen);
}

} // namespace
} // namespace korvel
