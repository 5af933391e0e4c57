// The main loop and the dispatch of one event by mode.
#include "app/Loop.hpp"

#include "app/Commands.hpp"
#include "app/KeyTables.hpp"
#include "app/Screen.hpp"

namespace korvel {

namespace {

// Closing the edit: the open undo group becomes one step and the drawn selection goes.
Buffer closeEdit(const Buffer &b) {
    // Used when a dialog closes and when an error is dismissed, so later edits do not join an undo
    // group left open.
    return clearSelectionRanges(endUndoGroup(b));
}

bool isKey(const InputEvent &e, KeyKind kind) {
    // Requires an empty modifier list, so Ctrl with Enter does not count as Enter.
    return e.kind == EventKind::Key && e.key.kind == kind && e.mods.empty();
}
bool isPlainChar(const InputEvent &e) {
    return isKey(e, KeyKind::Char);
}
bool isCtrlChar(const InputEvent &e, char32_t c) {
    return e.kind == EventKind::Key && e.key.kind == KeyKind::Char && e.key.ch == c &&
           e.mods == std::vector<InputModifier>{InputModifier::Ctrl};
}

EditorState typeCharacter(const EditorState &s, char32_t c) {
    return onCurrentBuffer(s, [c](const Buffer &b) {
        return showPoint(insertTextUndoable(RopeText::fromChar(c), flagModified(b)));
    });
}

// Command, Editing and Selection mode: the mode's tables, then the fallbacks.
EditorState dispatchTables(const TermHandle &term, EditorState s, const InputEvent &e,
                           const std::vector<EditorBindset> &tables) {
    // The pending prefix takes part in the lookup: after m has been stored, t finds goEndOfText
    // instead of goDown.
    Match<EditorAction> m = lookup_(s.esKeyPrefix, e, tables);
    if (m.isPrefix()) {
        s.esKeyPrefix = e;
        return s;
    }
    // Cleared before the action runs, so the command's result carries no stale prefix. An
    // unmatched second key also drops the prefix, and that key is not tried again on its own.
    s.esKeyPrefix.reset();
    if (m.isMatch()) {
        // Taken before the action, which may itself change the mode.
        EditorMode mode = s._esMode;
        EditorState r = m.action()(term, s);
        if (mode == EditorMode::Selection && r.esSelection) {
            const SelectionState &sel = *r.esSelection;
            Buffer b = currentBuffer(r);
            // Worked out after the action, from the fixed anchor and the updated buffer, so the
            // drawn range follows the motion. A command that ended the selection skips this.
            b.selectionRanges = {selectionRange(sel.sMode, sel.sAnchor, b)};
            r = withCurrentBuffer(std::move(r), std::move(b));
        }
        return r;
    }
    // Outside Editing mode an unbound key does nothing.
    if (s._esMode != EditorMode::Editing)
        return s;
    if (isPlainChar(e))
        return typeCharacter(s, e.key.ch);
    if (isKey(e, KeyKind::Enter))
        return insertNewline(term, s);
    return s;
}

EditorState closeDialog(EditorState s) {
    s = onCurrentBuffer(std::move(s), closeEdit);
    s.esSelection.reset();
    s.esDialog.reset();
    s._esMode = EditorMode::Command;
    return s;
}

EditorState editDialogText(const TermHandle &term, EditorState s, LazyText text) {
    // The dialog must be open. The new text is stored first because the update action reads it
    // from the state.
    s.esDialog->dText = std::move(text);
    if (s.esDialog->dUpdate) {
        EditorAction update = *s.esDialog->dUpdate;
        return update(term, s);
    }
    return s;
}

EditorState searchAgain(const TermHandle &term, EditorState s, std::int64_t step,
                        Direction direction) {
    // Shifts the start by one position in the search direction, so the search does not begin again
    // from the same place.
    s._esSearchContext = SearchContext{s._esSearchContext._scFrom + step, direction};
    return incrementalSearch(term, s);
}

EditorState dialogKey(const TermHandle &term, const EditorState &s, const InputEvent &e) {
    const Dialog &d = *s.esDialog;
    if (e.kind != EventKind::Key)
        return s;
    if (isKey(e, KeyKind::Esc)) {
        // The point from when the dialog opened; Esc goes back to it, undoing moves made while
        // typing.
        std::int64_t back = d.dPoint;
        EditorState r = onCurrentBuffer(
            s, [back](const Buffer &b) { return showPoint(gotoPosition(back, b)); });
        return closeDialog(std::move(r));
    }
    if (isPlainChar(e))
        return editDialogText(term, s, d.dText + e.key.ch);
    if (isKey(e, KeyKind::Backspace)) {
        // Backspace on empty text removes nothing but still runs the update action.
        LazyText text = d.dText;
        if (!text.empty())
            text.pop_back();
        return editDialogText(term, s, std::move(text));
    }
    if (isKey(e, KeyKind::Enter)) {
        // A dialog without a finish action, such as go to line, has done its work during typing,
        // so Enter keeps the point where it is.
        if (!d.dFinish)
            return closeDialog(s);
        EditorAction finish = *d.dFinish;
        // The finish action must run before the dialog closes, since it reads the typed text from
        // it.
        return closeDialog(finish(term, s));
    }
    if (isCtrlChar(e, U'q')) {
        EditorState r = s;
        // Unsaved changes replace the open dialog with the quit question, and the mode stays
        // Interactive.
        if (!currentBuffer(s).modified)
            r.esQuit = true;
        else
            r.esDialog = quitDialog(s);
        return r;
    }
    if (isCtrlChar(e, U't'))
        return searchAgain(term, s, 1, Direction::Forward);
    if (isCtrlChar(e, U'c'))
        return searchAgain(term, s, -1, Direction::Backward);
    return s;
}

EditorState dispatchInteractive(const TermHandle &term, const EditorState &s, const InputEvent &e) {
    // Every command that enters this mode opens a dialog; without one there is
    // nothing to edit, so the only sound way on is back to Command mode.
    if (!s.esDialog) {
        EditorState r = s;
        r._esMode = EditorMode::Command;
        return r;
    }
    EditorState r = dialogKey(term, s, e);
    // Closing the dialog has set Command mode even if the finish action failed; the stored error
    // brings Error mode back.
    if (r._esError)
        r._esMode = EditorMode::Error;
    return r;
}

EditorState leaveError(EditorState s) {
    s = onCurrentBuffer(std::move(s), closeEdit);
    s.esSelection.reset();
    // Without this reset, the next key in a dialog would lead back to Error mode. The event that
    // dismisses the error is used up and runs no command.
    s._esError.reset();
    s._esMode = EditorMode::Command;
    return s;
}

} // namespace

EditorState dispatchEvent(const TermHandle &term, const EditorState &s, const InputEvent &event) {
    EditorState s1 = s;
    // Recorded before the dispatch, so the command already sees the event that started it.
    s1.esLastEvent = event;
    switch (s1._esMode) {
    case EditorMode::Command:
        return dispatchTables(term, std::move(s1), event, commandBindsets());
    case EditorMode::Editing:
        return dispatchTables(term, std::move(s1), event, editingBindsets());
    case EditorMode::Selection:
        return dispatchTables(term, std::move(s1), event, selectionBindsets());
    case EditorMode::Interactive:
        return dispatchInteractive(term, s1, event);
    case EditorMode::Error:
        return leaveError(std::move(s1));
    }
    return s1;
}

EditorState runEditor(const TermHandle &term, const EditorState &initial) {
    EditorState s = initial;
    for (;;) {
        // Drawing comes before the wait for input, so the initial state shows without a key press.
        drawPicture(term, composeFrame(s));
        revealCursor(term);
        const auto [column, row] = cursorPosition(s);
        placeCursor(term, column, row);
        InputEvent e = nextInputEvent(term);
        s = dispatchEvent(term, s, e);
        // The final state is returned without being drawn.
        if (s.esQuit)
            return s;
    }
}

} // namespace korvel
