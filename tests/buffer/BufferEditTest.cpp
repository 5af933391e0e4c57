/*
 * Checks insertion, deletion, undo recording and whitespace cleanup on buffers written as short
 * strings in which a bar marks the point. The plain edits update the text, mark, goal column and
 * last-change fields, and the undoable forms also record an edit in the history. Several tests
 * copy the starting buffer, set the fields that should differ and compare whole buffers, so a
 * stray change to another field fails too.
 */
#include "tests/buffer/BufferTestUtil.hpp"

namespace korvel {
namespace {

using test::buf;
using test::rope;
using test::show;

Buffer withMark(std::int64_t mark, Buffer b) {
    b.mark = mark;
    return b;
}

// Four characters go in at offset 2, so the point and the end of the change become 6. The point's
// line then reads YZcd with the point after YZ, which gives column 2.
TEST(BufferEdit, InsertMovesPointColumnMarkAndRecordsTheChange) {
    Buffer before = withMark(2, buf("ab|cd"));
    before.modified = true;
    Buffer expected = before;
    expected.text = rope("abX\nYZcd");
    expected.point = 6;
    expected.goalColumn = 2; // after the last inserted newline
    expected.lastInsertedText = rope("X\nYZ");
    expected.lastChange = Range{2, 6};
    expected.mark = 6; // a mark at the insertion point ends after the text
    EXPECT_EQ(insertText(rope("X\nYZ"), before), expected);
}

TEST(BufferEdit, InsertKeepsAMarkBeforeThePointAndWorksAtBothEnds) {
    EXPECT_EQ(insertText(rope("X"), withMark(1, buf("ab|c"))).mark, 1);
    EXPECT_EQ(show(insertText(rope("X"), buf("|abc"))), "X|abc");
    EXPECT_EQ(show(insertText(rope("X"), buf("abc|"))), "abcX|");
}

// An empty insertion is not skipped: the stale goal column 7 becomes 1, because the point at 4 is
// one past the line start at 3.
TEST(BufferEdit, InsertingNothingStillRecordsAnEmptyChange) {
    Buffer before = buf("ab\nc|d");
    before.lastInsertedText = rope("old");
    before.goalColumn = 7;
    Buffer expected = before;
    expected.lastInsertedText = RopeText();
    expected.lastChange = Range{4, 4};
    expected.goalColumn = 1;
    EXPECT_EQ(insertText(RopeText(), before), expected);
}

// The point stays at 2, so the recorded change is the empty range {2, 2} in each case. The mark
// moves by what was really removed: with count 9 but two characters left, mark 4 becomes 2.
TEST(BufferEdit, DeleteRemovesAfterThePointAndPullsTheMark) {
    struct Case {
        const char *written;
        std::int64_t count, mark;
        const char *after, *removed;
        std::int64_t markAfter;
    };
    const Case cases[] = {
        {"ab|cdef", 2, 0, "ab|ef", "cd", 0}, // mark before the point stays
        {"ab|cdef", 2, 3, "ab|ef", "cd", 2}, // mark inside the range lands on the point
        {"ab|cdef", 2, 5, "ab|ef", "cd", 3}, // mark after the range moves left by count
        {"ab|cdef", 2, 2, "ab|ef", "cd", 2},
        {"ab|cd", 9, 4, "ab|", "cd", 2}, // more than follows: everything after
        {"ab|cd", 0, 3, "ab|cd", "", 3},
        {"ab|", 1, 2, "ab|", "", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " count " << c.count << " mark " << c.mark);
        Buffer b = deleteText(c.count, withMark(c.mark, buf(c.written)));
        EXPECT_EQ(show(b), c.after);
        EXPECT_EQ(b.lastDeletedText.toUtf8(), c.removed);
        EXPECT_EQ(b.mark, c.markAfter);
        EXPECT_EQ(b.lastChange, (Range{2, 2}));
    }
}

TEST(BufferEdit, DeleteSetsTheColumnAndTouchesNothingElse) {
    Buffer before = buf("a\nbc|\nd");
    before.goalColumn = 9;
    before.lastInsertedText = rope("kept");
    before.modified = true;
    Buffer expected = before;
    expected.text = rope("a\nbcd");
    expected.goalColumn = 2;
    expected.lastDeletedText = rope("\n");
    expected.lastChange = Range{4, 4};
    EXPECT_EQ(deleteText(1, before), expected);
}

// An insertion is recorded with the offset after its text and a deletion with the offset where it
// happened, hence 2 for ab and 0 for a. A new edit clears the redo stack, and the newest group is
// at the head.
TEST(BufferEdit, UndoableEditsFormOneGroupEachWhenNoGroupIsOpen) {
    Buffer b = buf("|");
    b.redoStack = List<EditGroup>{EditGroup{Edit{0, EditType::Insert, rope("z")}}};
    b = insertTextUndoable(rope("ab"), b);
    EXPECT_TRUE(b.redoStack.empty());
    b = deleteTextUndoable(1, gotoPosition(0, b));
    EXPECT_EQ(show(b), "|b");
    EXPECT_FALSE(b.undoGroupOpen);
    EXPECT_TRUE(b.undoGroup.empty());
    EXPECT_EQ(b.undoStack, (List<EditGroup>{EditGroup{Edit{0, EditType::Delete, rope("a")}},
                                            EditGroup{Edit{2, EditType::Insert, rope("ab")}}}));
}

// While a group is open, edits gather in undoGroup and both stacks stay as they were. The inner
// call runs first, so x is recorded at 1 and y at 2.
TEST(BufferEdit, UndoableEditsGatherInAnOpenGroupNewestFirst) {
    Buffer b = buf("|");
    List<EditGroup> redo{EditGroup{Edit{0, EditType::Insert, rope("z")}}};
    b.redoStack = redo;
    b = insertTextUndoable(rope("y"), insertTextUndoable(rope("x"), beginUndoGroup(b)));
    EXPECT_TRUE(b.undoStack.empty());
    EXPECT_EQ(b.redoStack, redo);
    EXPECT_EQ(b.undoGroup, (EditGroup{Edit{2, EditType::Insert, rope("y")},
                                      Edit{1, EditType::Insert, rope("x")}}));
}

// The run covers blanks on both sides of the point, and the point ends before the one that is
// kept. In the first case five blanks lose four. A run of one loses none, yet the point still
// moves before it and a deletion is recorded.
TEST(BufferEdit, CleanupLeavesTheLastBlankOfTheRun) {
    struct Case {
        const char *before, *after, *removed;
    };
    const Case cases[] = {
        {"a   |  b", "a| b", "    "},
        {"a \t|b", "a|\tb", " "},
        {"a |b", "a| b", ""},
        {"a| b", "a| b", ""},
        {"a|b", "a|b", ""},
        {"a\n|\nb", "a\n|\nb", ""},
        {"a  |\n  b", "a| \n  b", " "},
        {"|", "|", ""},
        {"x\r\v\f | y", "x| y", "\r\v\f "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        Buffer b = cleanupWhitespace(buf(c.before));
        EXPECT_EQ(show(b), c.after);
        EXPECT_EQ(b.lastDeletedText.toUtf8(), c.removed);
        ASSERT_EQ(b.undoStack.size(), 1u);
        EXPECT_EQ(b.undoStack.head().head().editType, EditType::Delete);
    }
}

// Even an empty deletion counts as a new edit, so the redo stack is dropped.
TEST(BufferEdit, CleanupWithNothingToRemoveRecordsAnEmptyDeletion) {
    Buffer before = withMark(1, buf("ab|cd"));
    before.redoStack = List<EditGroup>{EditGroup{}};
    Buffer b = cleanupWhitespace(before);
    Buffer expected = before;
    expected.lastChange = Range{2, 2};
    expected.redoStack = {};
    expected.undoStack = List<EditGroup>{EditGroup{Edit{2, EditType::Delete, RopeText()}}};
    EXPECT_EQ(b, expected);
}

// Newline is excluded, which keeps cleanup from joining lines, and so are the two Unicode spaces.
TEST(BufferEdit, WhitespaceCharsAreTheFiveBlanks) {
    for (char32_t c : {U' ', U'\t', U'\r', U'\v', U'\f'})
        EXPECT_TRUE(isWhitespaceChar(c));
    for (char32_t c : {U'\n', U'a', U'\u00A0', U'\u2003', U'\0'})
        EXPECT_FALSE(isWhitespaceChar(c));
}

} // namespace
} // namespace korvel
