// Every command of the editor. Each is an EditorAction: (terminal, state) -> next state.
#pragma once

#include "app/EditorState.hpp"

#include <chrono>
#include <utility>

namespace korvel {

// A command reports its work only through the state it returns, so a dropped result loses the
// edit, hence nodiscard. The signature matches EditorAction, which lets a bare function name stand
// as an entry in a key table.
#define KORVEL_COMMAND(name) [[nodiscard]] EditorState name(const TermHandle&, const EditorState&)

// Motions, mark, scrolling, buffer switching and option toggles (MotionCommands.cpp).
KORVEL_COMMAND(goRight);
KORVEL_COMMAND(goLeft);
KORVEL_COMMAND(goDown);
KORVEL_COMMAND(goUp);
KORVEL_COMMAND(goWordRight);
KORVEL_COMMAND(goWordLeft);
KORVEL_COMMAND(goEndOfLine);
KORVEL_COMMAND(goStartOfLine);
KORVEL_COMMAND(goPageDown);
KORVEL_COMMAND(goPageUp);
KORVEL_COMMAND(goEndOfText);
KORVEL_COMMAND(goStartOfText);
[[nodiscard]] EditorAction jumpToChange(bool toFirst);
KORVEL_COMMAND(jumpToChangeEnd);
KORVEL_COMMAND(jumpToChangeStart);
KORVEL_COMMAND(jumpToMark);
KORVEL_COMMAND(setMarkAtPoint);
KORVEL_COMMAND(redisplayCurrentBuffer);
KORVEL_COMMAND(switchToNextBuffer);
KORVEL_COMMAND(switchToPreviousBuffer);
KORVEL_COMMAND(toggleLineNumbers);
KORVEL_COMMAND(toggleSmartNewline);
KORVEL_COMMAND(toggleSmartStartOfLine);

// Editing (EditCommands.cpp).
KORVEL_COMMAND(deleteCharForward);
KORVEL_COMMAND(deleteCharBackward);
KORVEL_COMMAND(deleteWordRight);
KORVEL_COMMAND(deleteWordLeft);
KORVEL_COMMAND(cleanupWhitespaceAtPoint);
KORVEL_COMMAND(insertNewline);
KORVEL_COMMAND(cutToEndOfLine);
KORVEL_COMMAND(cutToStartOfLine);
KORVEL_COMMAND(cutLine);
// The returned action remembers both characters. When no pair is found at the point, it returns
// the state unchanged and keeps the clipboard, unlike the line cuts, which replace the clipboard
// even when nothing was removed.
[[nodiscard]] EditorAction cutPair(char32_t open, char32_t close);
KORVEL_COMMAND(undoChange);
KORVEL_COMMAND(redoChange);
KORVEL_COMMAND(insertAtPoint);
KORVEL_COMMAND(insertAfterPoint);
KORVEL_COMMAND(insertBeforePoint);
KORVEL_COMMAND(openLineBelow);
KORVEL_COMMAND(openLineAbove);
KORVEL_COMMAND(insertAtEndOfLine);
KORVEL_COMMAND(insertAtStartOfLine);
KORVEL_COMMAND(changeCharForward);
KORVEL_COMMAND(changeCharBackward);
KORVEL_COMMAND(changeToEndOfLine);
KORVEL_COMMAND(changeToStartOfLine);
KORVEL_COMMAND(changeLine);
// Enters Editing mode even when there was no pair to cut.
[[nodiscard]] EditorAction changePair(char32_t open, char32_t close);
// Ends the undo group opened on entering Editing mode, so the text typed in between becomes one
// undo step.
KORVEL_COMMAND(exitToCommandMode);

// Selection and clipboard (Selection.cpp).
[[nodiscard]] Range selectionRange(SelectionMode mode,
                                   const std::tuple<std::int64_t, std::int64_t, std::int64_t>& anchor,
                                   const Buffer& b);
// Takes no terminal, so it does not fit EditorAction and cannot be put in a key table directly.
[[nodiscard]] EditorState copySelection(const EditorState& s);
[[nodiscard]] EditorState cutSelection(const EditorState& s);
KORVEL_COMMAND(startSelection);
KORVEL_COMMAND(toggleSelectionMode);
KORVEL_COMMAND(swapSelectionEnds);
KORVEL_COMMAND(copyLineOrSelection);
KORVEL_COMMAND(cutLineOrSelection);
KORVEL_COMMAND(pasteClipboard);
KORVEL_COMMAND(changeSelection);
[[nodiscard]] EditorAction surroundSelection(char32_t open, char32_t close);

// Dialogs and file commands (Dialogs.cpp).
KORVEL_COMMAND(requestQuit);
// Sets esQuit for "y" or "yes" in either letter case; any other answer returns the state as it
// was.
KORVEL_COMMAND(quitDialogFinish);
KORVEL_COMMAND(saveCurrentBuffer);
KORVEL_COMMAND(saveAsFinish);
KORVEL_COMMAND(openFileDialog);
// A path that does not exist gives an empty buffer named as typed but without a path, so its first
// save asks where to write.
KORVEL_COMMAND(openFileFinish);
KORVEL_COMMAND(closeCurrentBuffer);
KORVEL_COMMAND(gotoLineDialog);
// Runs after each change of the typed text, not on Enter: typing 12 goes to line index 0, then 11.
// Text that is no number returns to the point saved in the dialog.
KORVEL_COMMAND(gotoLineFromDialog);
// The quit question, as C-q with unsaved changes opens it (also from an open dialog).
[[nodiscard]] Dialog quitDialog(const EditorState& s);

// Incremental search (Search.cpp).
KORVEL_COMMAND(findForward);
KORVEL_COMMAND(findBackward);
KORVEL_COMMAND(incrementalSearch);
// The time one search step may spend matching before it keeps what it found: finding where
// to move, then at least `show` more for the matches on screen. Tests that compare a step with
// a scan of the whole text lift it, so that a loaded machine cannot cut their steps short.
struct SearchBudget {
    std::chrono::nanoseconds find;
    std::chrono::nanoseconds show;
};
inline constexpr SearchBudget kSearchBudget{std::chrono::milliseconds(60),
                                            std::chrono::milliseconds(20)};
void setSearchBudget(SearchBudget budget);

#undef KORVEL_COMMAND

} // namespace korvel
