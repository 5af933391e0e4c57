// Selections and the clipboard: the measured range in both modes, copy, cut, paste (also
// over a selection), change, surround, swapping the ends and toggling the mode.
#include "tests/app/AppTestUtil.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

// A selection started at `anchor` (space in Command mode) whose free end was then moved
// to `point`; the text is given without a point mark.
[[nodiscard]] EditorState selecting(std::string_view text, std::int64_t anchor, std::int64_t point,
                                    SelectionMode mode = SelectionMode::CharWise) {
    Buffer b = bufferWith(text);
    // The point has to be on the anchor before the selection starts, since startSelection records
    // the anchor from the point.
    b = gotoPosition(anchor, b);
    EditorState s = run(startSelection, stateWith(b));
    // A new selection is char-wise, so one toggle is enough to make it line-wise.
    if (mode == SelectionMode::LineWise)
        s = run(toggleSelectionMode, s);
    // The free end is placed directly in the buffer, without key dispatch. Only the point changes;
    // the anchor in the state stays put.
    Buffer moved = gotoPosition(point, currentBuffer(s));
    return withCurrentBuffer(s, moved);
}

// What a finished selection leaves behind: Command mode, no stored anchor and no highlighted
// range. Changing a selection ends in Editing mode instead, so that test checks its parts
// separately.
void expectSelectionEnded(const EditorState &s) {
    EXPECT_EQ(s._esMode, EditorMode::Command);
    EXPECT_FALSE(s.esSelection.has_value());
    EXPECT_TRUE(currentBuffer(s).selectionRanges.empty());
}

TEST(Selection, StartIsCharWiseAtThePointAndLeavesTheBufferAlone) {
    Buffer b = bufferWith("ab\ncd|e\nf");
    EditorState s = run(startSelection, stateWith(b));
    EXPECT_EQ(s._esMode, EditorMode::Selection);
    // The anchor holds the start of its line, the position itself and the end of its line before
    // the newline. For "ab\ncd|e\nf" these are 3, 5 and 6.
    EXPECT_EQ(s.esSelection, (SelectionState{SelectionMode::CharWise, {3, 5, 6}}));
    EXPECT_EQ(currentBuffer(s), b);
    // Anchor and point are the same at first, so the char-wise range is empty.
    EXPECT_EQ(selectionRange(SelectionMode::CharWise, s.esSelection->sAnchor, b), Range(5, 5));
}

// Anchor and point in "ab\ncd\nef": lines [0, 2], [3, 5], [6, 8].
TEST(Selection, RangeInBothModesAndDirections) {
    // A line-wise range stops before the last line's newline, but copy and cut take that newline
    // too when there is one. Anchor 1 and point 4 measure [0, 5), yet "ab\ncd\n" reaches the
    // clipboard. The text's last line has no newline, so "ef" stays bare, and cutting it leaves
    // the newline before it in place.
    const struct {
        const char *name;
        SelectionMode mode;
        std::int64_t anchor;
        std::int64_t point;
        Range range;
        const char *selected;
        const char *afterCut;
    } cases[] = {
        {"char-wise rightwards", SelectionMode::CharWise, 1, 4, {1, 4}, "b\nc", "a|d\nef"},
        {"char-wise leftwards", SelectionMode::CharWise, 4, 1, {1, 4}, "b\nc", "a|d\nef"},
        {"char-wise empty", SelectionMode::CharWise, 4, 4, {4, 4}, "", "ab\nc|d\nef"},
        {"line-wise downwards", SelectionMode::LineWise, 1, 4, {0, 5}, "ab\ncd\n", "|ef"},
        {"line-wise upwards", SelectionMode::LineWise, 4, 1, {0, 5}, "ab\ncd\n", "|ef"},
        {"line-wise on the anchor's line",
         SelectionMode::LineWise,
         4,
         3,
         {3, 5},
         "cd\n",
         "ab\n|ef"},
        {"line-wise last line", SelectionMode::LineWise, 7, 7, {6, 8}, "ef", "ab\ncd\n|"},
        {"line-wise up to the last line", SelectionMode::LineWise, 3, 8, {3, 8}, "cd\nef", "ab\n|"},
    };
    const std::string text = "ab\ncd\nef";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState s = selecting(text, c.anchor, c.point, c.mode);
        EXPECT_EQ(selectionRange(c.mode, s.esSelection->sAnchor, currentBuffer(s)), c.range);

        // Copy and cut both start from the same s. Actions return a new state, so the copy can't
        // influence the cut that follows.
        EditorState copied = run(copyLineOrSelection, s);
        EXPECT_EQ(clipText(copied), c.selected);
        EXPECT_EQ(currentBuffer(copied).text.toUtf8(), text);
        // Copying leaves the point at the free end and does not move it to the start of the range.
        EXPECT_EQ(currentBuffer(copied).point, c.point);
        EXPECT_FALSE(currentBuffer(copied).modified);
        expectSelectionEnded(copied);

        EditorState cut = run(cutLineOrSelection, s);
        EXPECT_EQ(markedText(cut), c.afterCut);
        EXPECT_EQ(clipText(cut), c.selected);
        EXPECT_TRUE(currentBuffer(cut).modified);
        // The whole cut is one undo group, even across several lines, so the single undo below
        // brings back the full text.
        EXPECT_EQ(currentBuffer(cut).undoStack.size(), 1u);
        expectSelectionEnded(cut);
        EXPECT_EQ(currentBuffer(run(undoChange, cut)).text.toUtf8(), text);
    }
}

TEST(Selection, CutOfAnEmptySelectionRecordsAnEmptyDeletion) {
    EditorState cut = run(cutLineOrSelection, selecting("abc", 1, 1));
    // An empty cut is still recorded as a group holding one empty deletion at the point, and it
    // marks the buffer modified although the text is the same.
    EXPECT_EQ(currentBuffer(cut).undoStack,
              List<EditGroup>().push(EditGroup().push(Edit{1, EditType::Delete, emptyRope()})));
    EXPECT_TRUE(currentBuffer(cut).modified);
    EXPECT_EQ(clipText(cut), "");
}

TEST(Selection, LineCommandsOutsideSelectionMode) {
    EditorState s = stateWith("a\nb|c\nd");
    EditorState copied = run(copyLineOrSelection, s);
    // Without a selection the command takes the whole line of the point, newline included, and
    // leaves the buffer equal in every respect.
    EXPECT_EQ(clipText(copied), "bc\n");
    EXPECT_EQ(currentBuffer(copied), currentBuffer(s));

    EditorState lastLine = run(copyLineOrSelection, stateWith("a\nb|c"));
    // The text's last line has no newline of its own, but the line command adds one, so it pastes
    // as a full line. The line-wise selection above copies such a line without it.
    EXPECT_EQ(clipText(lastLine), "bc\n");

    EditorState cut = run(cutLineOrSelection, s);
    // The newline goes with the line, so the point lands at the start of the next one. Pasting
    // there puts the line back above it.
    EXPECT_EQ(markedText(cut), "a\n|d");
    EditorState pasted = run(pasteClipboard, cut);
    EXPECT_EQ(markedText(pasted), "a\nbc\n|d");
    EXPECT_EQ(currentBuffer(pasted).undoStack.size(), 2u);
}

TEST(Selection, PasteWithoutClipboardRecordsAnEmptyInsertion) {
    EditorState pasted = run(pasteClipboard, stateWith("a|b"));
    const Buffer &b = currentBuffer(pasted);
    EXPECT_EQ(markedText(pasted), "a|b");
    EXPECT_TRUE(b.modified);
    // With nothing to paste the action still records an empty insertion, and the clipboard stays
    // unset.
    EXPECT_EQ(b.undoStack,
              List<EditGroup>().push(EditGroup().push(Edit{1, EditType::Insert, emptyRope()})));
    EXPECT_EQ(clipText(pasted), "<none>");
}

TEST(Selection, PasteJoinsAnOpenUndoGroup) {
    EditorState s = stateWith("a|b", EditorMode::Editing);
    s = onCurrentBuffer(s, [](const Buffer &b) { return beginUndoGroup(b); });
    s.esClipboard = rope("xy");
    EditorState pasted = run(pasteClipboard, s);
    EXPECT_EQ(markedText(pasted), "axy|b");
    // While a group is open, the insertion goes into it and not onto the undo stack. Pushing it
    // separately would split the paste from the edits around it.
    EXPECT_TRUE(currentBuffer(pasted).undoStack.empty());
    EXPECT_EQ(currentBuffer(pasted).undoGroup.size(), 1u);
}

TEST(Selection, PasteOverASelectionExchangesItWithTheClipboard) {
    EditorState s = selecting("abcdef", 1, 3);
    s.esClipboard = rope("XY");
    EditorState pasted = run(pasteClipboard, s);
    // The old clipboard has to be kept aside before the cut overwrites it: "bc" goes out and "XY"
    // comes in, with the point after the pasted text.
    EXPECT_EQ(markedText(pasted), "aXY|def");
    EXPECT_EQ(clipText(pasted), "bc");
    expectSelectionEnded(pasted);

    // The exchange is two undo steps. The first takes back "XY", the second restores "bc" with the
    // point at its start, and neither touches the clipboard.
    EditorState once = run(undoChange, pasted);
    EXPECT_EQ(markedText(once), "a|def");
    EditorState twice = run(undoChange, once);
    EXPECT_EQ(markedText(twice), "a|bcdef");
    EXPECT_EQ(clipText(twice), "bc");
}

TEST(Selection, ChangeCutsThenTypesIntoANewGroup) {
    // The selection runs leftwards from 4 to 2, so the cut takes [2, 4), which is "cd".
    EditorState changed = run(changeSelection, selecting("abcdef", 4, 2));
    const Buffer &b = currentBuffer(changed);
    EXPECT_EQ(markedText(changed), "ab|ef");
    EXPECT_EQ(clipText(changed), "cd");
    EXPECT_EQ(changed._esMode, EditorMode::Editing);
    EXPECT_FALSE(changed.esSelection.has_value());
    EXPECT_TRUE(b.undoGroupOpen);
    // The cut is already closed and on the stack, while the open group is a fresh one for the
    // typing to come. Undo can therefore treat the two separately.
    EXPECT_EQ(b.undoStack.size(), 1u);
    EXPECT_TRUE(b.selectionRanges.empty());
}

// The opening character goes in at the range's start and the closing one at its end, with the
// point between the opening character and the text. Line-wise on "abcd\ne" the range [0, 4) ends
// before the newline, so the closing one stays on the same line.
TEST(Selection, SurroundPutsThePairAroundTheRangeAsOneStep) {
    const struct {
        const char *name;
        char32_t open;
        char32_t close;
        std::int64_t anchor;
        std::int64_t point;
        SelectionMode mode;
        const char *after;
    } cases[] = {
        {"parentheses", U'(', U')', 1, 3, SelectionMode::CharWise, "a(|bc)d\ne"},
        {"brackets, leftwards", U'[', U']', 3, 1, SelectionMode::CharWise, "a[|bc]d\ne"},
        {"braces", U'{', U'}', 0, 4, SelectionMode::CharWise, "{|abcd}\ne"},
        {"double quotes", U'"', U'"', 2, 6, SelectionMode::CharWise, "ab\"|cd\ne\""},
        {"single quotes, empty", U'\'', U'\'', 2, 2, SelectionMode::CharWise, "ab'|'cd\ne"},
        {"line-wise", U'(', U')', 1, 2, SelectionMode::LineWise, "(|abcd)\ne"},
        {"line-wise over two lines", U'[', U']', 5, 1, SelectionMode::LineWise, "[|abcd\ne]"},
    };
    const std::string text = "abcd\ne";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState s = selecting(text, c.anchor, c.point, c.mode);
        // A known clipboard is set so that the check below can tell that surrounding leaves it
        // alone.
        s.esClipboard = rope("clip");
        EditorState after = run(surroundSelection(c.open, c.close), s);
        const Buffer &b = currentBuffer(after);
        EXPECT_EQ(markedText(after), c.after);
        EXPECT_TRUE(b.modified);
        EXPECT_FALSE(b.undoGroupOpen);
        EXPECT_EQ(b.undoStack.size(), 1u);
        // Both insertions share one group, so a single undo removes the pair together.
        EXPECT_EQ(b.undoStack.head().size(), 2u);
        EXPECT_EQ(clipText(after), "clip");
        expectSelectionEnded(after);
        EXPECT_EQ(currentBuffer(run(undoChange, after)).text.toUtf8(), text);
    }
}

TEST(Selection, SwappingTheEndsTwiceRestoresThem) {
    EditorState s = selecting("ab\ncdef\ng", 1, 6);
    EditorState once = run(swapSelectionEnds, s);
    EXPECT_EQ(currentBuffer(once).point, 1);
    // The new anchor is the former point with the bounds of its own line: position 6 lies in
    // "cdef", from 3 to 7. The measured range stays [1, 6).
    EXPECT_EQ(once.esSelection, (SelectionState{SelectionMode::CharWise, {3, 6, 7}}));
    EXPECT_EQ(
        selectionRange(SelectionMode::CharWise, once.esSelection->sAnchor, currentBuffer(once)),
        Range(1, 6));

    EditorState twice = run(swapSelectionEnds, once);
    EXPECT_EQ(twice.esSelection, s.esSelection);
    EXPECT_EQ(currentBuffer(twice).point, currentBuffer(s).point);
    EXPECT_EQ(twice._esMode, EditorMode::Selection);
}

TEST(Selection, SwapKeepsALineWiseRangeOverTheSameLines) {
    EditorState s = selecting("ab\ncdef\ng", 1, 5, SelectionMode::LineWise);
    EditorState swapped = run(swapSelectionEnds, s);
    // The line bounds must move with the anchor. With the first line's bounds 0 and 2 kept and the
    // point now at 1, the range would shrink to that line instead of covering both.
    EXPECT_EQ(selectionRange(SelectionMode::LineWise, swapped.esSelection->sAnchor,
                             currentBuffer(swapped)),
              Range(0, 7));
}

TEST(Selection, ToggleFlipsTheModeAndKeepsTheAnchor) {
    EditorState s = selecting("abc", 1, 2);
    EditorState once = run(toggleSelectionMode, s);
    EXPECT_EQ(once.esSelection->sMode, SelectionMode::LineWise);
    // The anchor carries its line bounds in char-wise mode too, so switching to line-wise needs no
    // new anchor and a second toggle gives back the same selection.
    EXPECT_EQ(once.esSelection->sAnchor, s.esSelection->sAnchor);
    EXPECT_EQ(run(toggleSelectionMode, once).esSelection, s.esSelection);

    // With no selection there is no mode to flip, and toggling must not start one.
    EditorState none = run(toggleSelectionMode, stateWith("a|bc"));
    EXPECT_FALSE(none.esSelection.has_value());
    EXPECT_EQ(none._esMode, EditorMode::Command);
}

// Through the real dispatch: the letters move the free end, the drawn range follows.
TEST(SelectionByKeys, LettersExtendAndBracketKeysSurround) {
    for (std::string key : {"(", ")", "[", "]", "{", "}", "\"", "'"}) {
        SCOPED_TRACE(key);
        // The space starts the selection at 1 and each n moves the point one to the right, giving
        // [1, 3), which is "bc".
        EditorState s = typeKeys(stateWith("a|bcd"), " nn");
        EXPECT_EQ(s._esMode, EditorMode::Selection);
        EXPECT_EQ(currentBuffer(s).selectionRanges, (std::vector<Range>{{1, 3}}));
        s = typeKeys(s, key);
        // Either key of a pair gives the same result: ")" also puts "(" before the text. A quote
        // is its own partner.
        std::string open = key == ")" ? "(" : key == "]" ? "[" : key == "}" ? "{" : key;
        std::string close = key == "(" ? ")" : key == "[" ? "]" : key == "{" ? "}" : key;
        EXPECT_EQ(markedText(s), "a" + open + "|bc" + close + "d");
        expectSelectionEnded(s);
    }
}

TEST(SelectionByKeys, EscapeEndsTheSelectionWithoutChanges) {
    EditorState before = stateWith("a|bc\nd");
    EditorState s = press(typeKeys(before, "  t"), namedEvent(KeyKind::Esc));
    expectSelectionEnded(s);
    // Only the text is compared, not the whole buffer, because the keys may leave the point
    // elsewhere.
    EXPECT_EQ(currentBuffer(s).text.toUtf8(), currentBuffer(before).text.toUtf8());
    EXPECT_FALSE(currentBuffer(s).modified);
}

} // namespace
} // namespace korvel
