// One event through the main loop's dispatch, in each mode.
#include "app/Loop.hpp"

#include "tests/app/AppTestUtil.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

InputEvent k(char32_t c) {
    return charEvent(c);
}
// Without a second argument the key carries no modifiers, which matters because bindings compare
// them exactly.
InputEvent nk(KeyKind kind, std::vector<InputModifier> mods = {}) {
    return namedEvent(kind, std::move(mods));
}

// What a state looks like after an event that changes nothing but the record of it.
EditorState recorded(EditorState s, const InputEvent &e) {
    // The event is stored even when it is ignored, so nearly all expected states here pass through
    // this helper.
    s.esLastEvent = e;
    return s;
}

// ---------------------------------------------------------------- prefixes and tables

TEST(Dispatch, PrefixThenUnboundKeyDoesNothingAndDropsThePrefix) {
    const EditorState s = stateWith("a|bc");
    // The first key of a two-key binding runs nothing. It is kept in the state until the next
    // event decides what it leads to.
    const EditorState afterM = press(s, k(U'm'));
    EditorState pending = recorded(s, k(U'm'));
    pending.esKeyPrefix = k(U'm');
    EXPECT_TRUE(sameState(afterM, pending));
    // "n" alone would move right; after the prefix it is not looked up again.
    EXPECT_TRUE(sameState(press(afterM, k(U'n')), recorded(s, k(U'n'))));
}

TEST(Dispatch, NonKeyEventWithPrefixPendingDropsThePrefix) {
    const EditorState s = stateWith("a|bc");
    const InputEvent resize = resizeEvent(80, 24);
    // The two events are dispatched in order. The resize matches no binding, yet it ends the wait
    // for a second key, and no trace of "m" is left.
    EXPECT_TRUE(sameState(press(s, {k(U'm'), resize}), recorded(s, resize)));
}

TEST(Dispatch, PrefixBindingRunsItsCommandWithThePrefixCleared) {
    const EditorState s = stateWith("a|b\ncd");
    const EditorState r = press(s, {k(U'm'), k(U't')});
    // The command is run directly on s, which never held a prefix. Equality therefore shows that
    // dispatch clears the prefix as well as running the command.
    EXPECT_TRUE(sameState(r, recorded(run(goEndOfText, s), k(U't'))));
    EXPECT_EQ(markedText(r), "ab\ncd|");
}

TEST(Dispatch, UnboundKeysInCommandModeChangeNothing) {
    const EditorState s = stateWith("a|bc");
    // Some of these keys mean something elsewhere: "a" swaps the selection ends in Selection mode,
    // and "n" without Meta moves right. A lookup in the wrong table or one that ignores modifiers
    // would change the state.
    for (const InputEvent &e : {k(U'b'), k(U'a'), nk(KeyKind::Enter), nk(KeyKind::Esc), k(U'\t'),
                                ctrlEvent(U'x'), metaEvent(U'n'), k(U'l')}) {
        SCOPED_TRACE(eventToString(e));
        EXPECT_TRUE(sameState(press(s, e), recorded(s, e)));
    }
}

TEST(Dispatch, ModifiersMustMatchExactly) {
    const EditorState s = stateWith("a|bc");
    EXPECT_EQ(markedText(press(s, nk(KeyKind::Right))), "ab|c");
    // The plain "n" moves right, so Meta with the same letter shows that the extra modifier is not
    // dropped during the lookup.
    EXPECT_TRUE(sameState(press(s, metaEvent(U'n')), recorded(s, metaEvent(U'n'))));
}

// ---------------------------------------------------------------- Editing mode

TEST(Dispatch, EditingModeTypesPlainCharactersAndNothingElse) {
    struct Case {
        const char *name;
        InputEvent event;
        const char *after;
        // The flag follows the text: it is set where something was inserted and stays unset where
        // the event was ignored.
        bool modified;
    };
    // Characters and Enter insert when they carry no modifier. The same keys with Ctrl or Meta
    // must not fall through to typing when no binding matches, or a mistyped shortcut would end up
    // in the text.
    const Case cases[] = {
        {"a capital as it arrives", k(U'X'), "aX|b", true},
        {"a blank", k(U' '), "a |b", true},
        {"a digit", k(U'7'), "a7|b", true},
        {"a letter outside ASCII", k(U'\u00e9'), "a\u00e9|b", true},
        {"Enter starts a new line", nk(KeyKind::Enter), "a\n|b", true},
        {"an unbound letter with Ctrl", ctrlEvent(U'x'), "a|b", false},
        {"a letter with Meta", metaEvent(U'x'), "a|b", false},
        {"Enter with Meta", nk(KeyKind::Enter, {InputModifier::Meta}), "a|b", false},
        {"Enter with Ctrl", nk(KeyKind::Enter, {InputModifier::Ctrl}), "a|b", false},
        {"Home is not bound", nk(KeyKind::Home), "a|b", false},
        {"a function key", funEvent(5), "a|b", false},
        {"a resize", resizeEvent(80, 24), "a|b", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case keeps the inserted text and the flag from carrying over.
        const EditorState r = press(stateWith("a|b", EditorMode::Editing), c.event);
        EXPECT_EQ(markedText(r), c.after);
        EXPECT_EQ(currentBuffer(r).modified, c.modified);
        // Typing never leaves Editing mode, and neither does an ignored event.
        EXPECT_EQ(r._esMode, EditorMode::Editing);
        EXPECT_EQ(r.esLastEvent, c.event);
    }
}

TEST(Dispatch, TypedCharacterWithoutGroupIsOneUndoStepAndEmptiesRedo) {
    Buffer b = bufferWith("ab|");
    // A redo entry is planted here so that its loss can be seen. A new edit makes the old redo
    // invalid, as its positions refer to a text that no longer exists.
    b.redoStack = List<EditGroup>{EditGroup{Edit{1, EditType::Delete, RopeText::fromUtf8("z")}}};
    const EditorState r = press(stateWith(b, EditorMode::Editing), k(U'x'));
    const Buffer &after = currentBuffer(r);
    EXPECT_EQ(markedText(after), "abx|");
    // An insertion is recorded with the point after it: "ab|" has the point at 2, and inserting
    // "x" gives position 3.
    const List<EditGroup> oneStep{EditGroup{Edit{3, EditType::Insert, RopeText::fromUtf8("x")}}};
    EXPECT_TRUE(after.undoStack == oneStep);
    EXPECT_TRUE(after.redoStack.empty());
    // The state was put in Editing mode directly and not by an insert command, so no group was
    // open. The character then becomes a step of its own and must not leave a group open behind
    // it.
    EXPECT_FALSE(after.undoGroupOpen);
}

TEST(Dispatch, TypingScrollsThePointIntoView) {
    const EditorState s =
        stateWith(bufferWith("a|\nb\nc\nd\ne\nf", Window{4, 20, 2}), EditorMode::Editing);
    EXPECT_EQ(currentBuffer(press(s, k(U'x'))).window, (Window{0, 20, 2}));
}

// ---------------------------------------------------------------- Selection mode

EditorState selecting(const char *marked, std::int64_t anchor) {
    EditorState s = stateWith(marked, EditorMode::Selection);
    const Buffer &b = currentBuffer(s);
    // The anchor is stored with the start and end of its line. All three positions are taken from
    // the text as it stands here, so they hold for this text only.
    s.esSelection =
        SelectionState{SelectionMode::CharWise,
                       {startOfLineAt(anchor, b.text), anchor, endOfLineAt(anchor, b.text)}};
    return s;
}

TEST(Dispatch, SelectionModeDrawsTheOneRangeOfTheSelectionAfterACommand) {
    struct Case {
        InputEvent event;
        EditorAction command;
    };
    // Three motions and the swap are covered. The swap matters because it can change the anchor
    // itself and not just the point.
    const Case cases[] = {{k(U'r'), goWordRight},
                          {k(U'n'), goRight},
                          {nk(KeyKind::Down), goDown},
                          {k(U'a'), swapSelectionEnds}};
    for (const Case &c : cases) {
        SCOPED_TRACE(eventToString(c.event));
        const EditorState s = selecting("ab|c def\nghi", 1);
        const EditorState r = press(s, c.event);
        // A fatal check, because the selection is dereferenced below.
        ASSERT_TRUE(r.esSelection.has_value());
        const Buffer &b = currentBuffer(r);
        // The range is worked out from the selection after the command, not before it, since both
        // the point and the anchor may have moved. Exactly one range has to be drawn, with none
        // left over from before.
        const std::vector<Range> drawn = {
            selectionRange(r.esSelection->sMode, r.esSelection->sAnchor, b)};
        EXPECT_EQ(b.selectionRanges, drawn);
        // Apart from the drawn range, the state is what the command made of it.
        EditorState undrawn = r;
        // Dispatch adds the drawn range on top of the command's result. Putting back the ranges
        // that the bare command leaves makes the rest of the two states comparable.
        undrawn._esBufferZipper.bzAt.selectionRanges =
            currentBuffer(run(c.command, s)).selectionRanges;
        EXPECT_TRUE(sameState(undrawn, recorded(run(c.command, s), c.event)));
    }
}

TEST(Dispatch, SelectionModeLeavesRangesAloneWithoutAMatchOrASelection) {
    EditorState s = selecting("ab|c", 0);
    // A range is set by hand, so a redraw where none is due would replace it and show up in the
    // comparison.
    s._esBufferZipper.bzAt.selectionRanges = {{0, 1}};
    // Here "m" is expected to leave no pending prefix behind, although in Command mode it starts
    // one.
    for (const InputEvent &e : {resizeEvent(80, 24), k(U'x'), ctrlEvent(U'q'), k(U'm')}) {
        SCOPED_TRACE(eventToString(e));
        EXPECT_TRUE(sameState(press(s, e), recorded(s, e)));
    }
    // The command that ends the selection decides what stays drawn.
    const EditorState ended = press(s, nk(KeyKind::Esc));
    // After Esc there is no selection to draw from, so dispatch must not try to compute a range
    // once the command has run.
    EXPECT_FALSE(ended.esSelection.has_value());
    EXPECT_TRUE(sameState(ended, recorded(run(exitToCommandMode, s), nk(KeyKind::Esc))));
}

// ---------------------------------------------------------------- Interactive mode

// An update action that makes its run visible: the buffer's name becomes the dialog text.
EditorState showTextAsName(const TermHandle &, const EditorState &s) {
    EditorState r = s;
    // Needs an open dialog, as the optional is dereferenced without a check. That holds when
    // dispatch runs an update after an edit of the dialog text.
    r._esBufferZipper.bzAt.name = "update:" + lazyToString(r.esDialog->dText);
    return r;
}

// Writes into the buffer's name whether the dialog was still open and the mode still Interactive
// when the action ran. This makes the order of finishing and closing visible from outside.
EditorState finishSeeingDialog(const TermHandle &, const EditorState &s) {
    EditorState r = s;
    r._esBufferZipper.bzAt.name = (s.esDialog && s._esMode == EditorMode::Interactive)
                                      ? "finish:" + lazyToString(s.esDialog->dText)
                                      : "finish without dialog";
    return r;
}

// Records the failure and leaves the mode alone, so the change to Error mode has to come from
// dispatch.
EditorState finishFailing(const TermHandle &, const EditorState &s) {
    EditorState r = s;
    r._esError = IoFailure("x.txt", "openFile", "permission denied", "Permission denied");
    return r;
}

// The dialog's point is given separately from the mark in the text. With different values a test
// can tell going back from staying put.
EditorState inDialog(const char *marked, const char32_t *text, std::int64_t dPoint,
                     std::optional<EditorAction> update = std::nullopt,
                     std::optional<EditorAction> finish = std::nullopt) {
    EditorState s = stateWith(marked, EditorMode::Interactive);
    s.esDialog = Dialog{"Test", U"Test: ", text, dPoint, std::move(update), std::move(finish)};
    return s;
}

TEST(Dispatch, DialogTextEditsRunTheUpdateAction) {
    struct Case {
        const char *name;
        InputEvent event;
        const char32_t *before;
        const char32_t *after;
    };
    // The letters q, t and c have a meaning in a dialog when pressed with Ctrl, so here they show
    // that the plain letters are typed.
    const Case cases[] = {
        {"q is typed", k(U'q'), U"ab", U"abq"},
        {"t is typed", k(U't'), U"ab", U"abt"},
        {"c is typed", k(U'c'), U"ab", U"abc"},
        {"a blank is typed", k(U' '), U"ab", U"ab "},
        {"Backspace removes the last character", nk(KeyKind::Backspace), U"ab", U"a"},
        {"Backspace on an empty text", nk(KeyKind::Backspace), U"", U""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EditorState s = inDialog("a|b", c.before, 1, showTextAsName);
        const EditorState r = press(s, c.event);
        EditorState expected = recorded(s, c.event);
        expected.esDialog->dText = c.after;
        // The update sees the text after the edit, not before it. Backspace on an empty text still
        // runs it, which turns the name into "update:" with nothing after it.
        expected._esBufferZipper.bzAt.name = "update:" + lazyToString(c.after);
        EXPECT_TRUE(sameState(r, expected));
    }
}

TEST(Dispatch, OtherEventsInADialogChangeNothing) {
    // Both actions are set and both would rename the buffer, so running either by mistake breaks
    // the comparison.
    const EditorState s = inDialog("a|b", U"ab", 1, showTextAsName, finishSeeingDialog);
    // The list takes keys that work in a dialog and gives them a modifier too many, such as q with
    // both Ctrl and Meta. The modifiers have to match exactly here as well.
    for (const InputEvent &e :
         {ctrlEvent(U'x'), metaEvent(U'q'),
          charEvent(U'q', {InputModifier::Ctrl, InputModifier::Meta}),
          nk(KeyKind::Enter, {InputModifier::Ctrl}), nk(KeyKind::Esc, {InputModifier::Meta}),
          nk(KeyKind::Backspace, {InputModifier::Meta}), funEvent(2), nk(KeyKind::Right),
          resizeEvent(80, 24)}) {
        SCOPED_TRACE(eventToString(e));
        EXPECT_TRUE(sameState(press(s, e), recorded(s, e)));
    }
}

TEST(Dispatch, EscPutsThePointBackAndClosesTheDialog) {
    // The point is at 5 and the dialog remembers 2, so the jump back is visible.
    EditorState s = inDialog("abcde|f\ngh", U"x", 2, showTextAsName);
    // An open undo group, a drawn range and a selection are all left over on purpose, since Esc
    // has to clear each of them along with the dialog.
    Buffer b = beginUndoGroup(currentBuffer(s));
    b.selectionRanges = {{4, 5}};
    s = withCurrentBuffer(s, b);
    s.esSelection = SelectionState{SelectionMode::CharWise, {0, 1, 6}};
    const EditorState r = press(s, nk(KeyKind::Esc));
    EditorState expected = recorded(s, nk(KeyKind::Esc));
    // Read from the inside out: go to the remembered point, scroll it into view, close the undo
    // group, clear the ranges. The buffer keeps its name, so Esc does not run the update action.
    expected = withCurrentBuffer(expected,
                                 clearSelectionRanges(endUndoGroup(showPoint(gotoPosition(2, b)))));
    expected.esSelection.reset();
    expected.esDialog.reset();
    expected._esMode = EditorMode::Command;
    EXPECT_TRUE(sameState(r, expected));
    EXPECT_EQ(markedText(r), "ab|cdef\ngh");
}

TEST(Dispatch, EnterRunsTheFinishActionWithTheDialogOpenThenClosesIt) {
    // The remembered point is 0 and the buffer's is 1. The text stays at "a|b" afterwards, so
    // Enter accepts the current place and does not go back as Esc does.
    const EditorState withFinish = inDialog("a|b", U"xy", 0, showTextAsName, finishSeeingDialog);
    const EditorState r = press(withFinish, nk(KeyKind::Enter));
    // This name can arise only while the dialog is open in Interactive mode. Closing first would
    // leave the finish action no text to read and give "finish without dialog".
    EXPECT_EQ(currentBuffer(r).name, "finish:xy");
    EXPECT_FALSE(r.esDialog.has_value());
    EXPECT_EQ(r._esMode, EditorMode::Command);
    EXPECT_EQ(markedText(r), "a|b");

    // Without a finish action Enter just closes the dialog. The name stays the same, so the update
    // action does not run in its place.
    const EditorState without = inDialog("a|b", U"xy", 0, showTextAsName);
    EditorState expected = recorded(without, nk(KeyKind::Enter));
    expected.esDialog.reset();
    expected._esMode = EditorMode::Command;
    EXPECT_TRUE(sameState(press(without, nk(KeyKind::Enter)), expected));
}

TEST(Dispatch, AFailureRecordedInADialogEntersErrorMode) {
    const EditorState failing = inDialog("a|b", U"xy", 0, std::nullopt, finishFailing);
    const EditorState r = press(failing, nk(KeyKind::Enter));
    // The action set only the error, and dispatch enters Error mode in place of the Command mode
    // that normally follows Enter. The dialog is closed all the same.
    EXPECT_EQ(r._esMode, EditorMode::Error);
    ASSERT_TRUE(r._esError.has_value());
    EXPECT_EQ(r._esError->kind(), "permission denied");
    EXPECT_FALSE(r.esDialog.has_value());

    // Also on a path that changes nothing else.
    EditorState recordedFailure = inDialog("a|b", U"xy", 0);
    // The error is already in the state before the event, and the function key does nothing in a
    // dialog. The check for a recorded failure therefore has to follow ignored events too.
    recordedFailure._esError =
        IoFailure("x.txt", "openFile", "permission denied", "Permission denied");
    const EditorState ignored = press(recordedFailure, funEvent(9));
    EXPECT_EQ(ignored._esMode, EditorMode::Error);
    // Nothing closed the dialog on this path, so it is still there in Error mode.
    EXPECT_TRUE(ignored.esDialog.has_value());
}

TEST(Dispatch, CtrlQInADialogQuitsOnlyWithoutUnsavedChanges) {
    const EditorState clean = inDialog("ab|c", U"xy", 0);
    EXPECT_TRUE(press(clean, ctrlEvent(U'q')).esQuit);

    EditorState dirty = clean;
    dirty._esBufferZipper.bzAt.modified = true;
    // The question replaces the dialog that was open, and quitting waits for its answer.
    const EditorState asked = press(dirty, ctrlEvent(U'q'));
    EXPECT_FALSE(asked.esQuit);
    EXPECT_EQ(asked._esMode, EditorMode::Interactive);
    ASSERT_TRUE(asked.esDialog.has_value());
    EXPECT_TRUE(sameDialog(asked.esDialog, quitDialog(dirty)));
    // The point is 2, from the buffer "ab|c", and not the 0 that the replaced dialog remembered.
    EXPECT_TRUE(sameDialog(
        asked.esDialog, Dialog{"Quit", U"Really quit? ", U"", 2, std::nullopt, quitDialogFinish}));
}

TEST(Dispatch, CtrlTAndCtrlCMoveTheSearchStartThenSearch) {
    struct Case {
        InputEvent event;
        SearchContext moved;
    };
    // From a search start of 5, Ctrl-T goes one forward to 6 and Ctrl-C one back to 4, each
    // setting the direction to match. Without that step a repeated search could find the same
    // match again.
    for (const Case &c : {Case{ctrlEvent(U't'), {6, Direction::Forward}},
                          Case{ctrlEvent(U'c'), {4, Direction::Backward}}}) {
        SCOPED_TRACE(eventToString(c.event));
        // The point is 3 and the search start is 5, which shows that the step counts from the
        // search context. The text "zzz" does not occur in the buffer, so no match can move the
        // start further.
        EditorState s = inDialog("abc|def", U"zzz", 3);
        s._esSearchContext = SearchContext{5, Direction::Backward};
        EditorState moved = recorded(s, c.event);
        moved._esSearchContext = c.moved;
        const EditorState r = press(s, c.event);
        // After moving the start, the key has to do exactly what a plain incremental search does
        // from there.
        EXPECT_TRUE(sameState(r, run(incrementalSearch, moved)));
        // No match: the search context stays where the key put it.
        EXPECT_EQ(r._esSearchContext, c.moved);
        EXPECT_EQ(r._esMode, EditorMode::Interactive);
    }
}

TEST(Dispatch, InteractiveModeWithoutADialogFallsBackToCommandMode) {
    const EditorState s = stateWith("a|b", EditorMode::Interactive);
    // Interactive mode needs a dialog to act on. If there is none, the event returns the editor to
    // Command mode, so it cannot get stuck.
    EXPECT_EQ(press(s, k(U'x'))._esMode, EditorMode::Command);
}

// ---------------------------------------------------------------- Error mode

TEST(Dispatch, ErrorModeLeavesOnAnyEventAndRunsNothing) {
    EditorState s = stateWith("ab|c");
    // The state is filled with things another mode may leave behind: an open undo group, ranges, a
    // selection, a dialog and a pending prefix.
    Buffer b = beginUndoGroup(currentBuffer(s));
    b.selectionRanges = {{0, 2}};
    s = withCurrentBuffer(s, b);
    s._esMode = EditorMode::Error;
    s._esError = IoFailure("x.txt", "writeFile", "permission denied", "Permission denied");
    s.esSelection = SelectionState{SelectionMode::LineWise, {0, 0, 3}};
    s.esDialog = Dialog{"Save", U"Save as: ", U"x.txt", 2, std::nullopt, std::nullopt};
    s.esKeyPrefix = k(U'e');
    // In Command mode "n" would move right, and in a dialog Ctrl-Q could quit. In Error mode the
    // event is used up by leaving the mode, so neither happens.
    for (const InputEvent &e : {k(U'n'), ctrlEvent(U'q'), resizeEvent(10, 10), nk(KeyKind::Esc)}) {
        SCOPED_TRACE(eventToString(e));
        EditorState expected = recorded(s, e);
        // The group, the ranges, the selection, the error and the mode are reset. The expected
        // state still holds the dialog and the key prefix, as nothing here removes them.
        expected = withCurrentBuffer(expected, clearSelectionRanges(endUndoGroup(b)));
        expected.esSelection.reset();
        expected._esError.reset();
        expected._esMode = EditorMode::Command;
        EXPECT_TRUE(sameState(press(s, e), expected));
    }
}

} // namespace
} // namespace korvel
