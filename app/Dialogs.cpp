// Temporary bodies: each is replaced by the real command.
#include "app/Commands.hpp"

namespace korvel {

EditorState requestQuit(const TermHandle&, const EditorState& s) { return s; }
EditorState quitDialogFinish(const TermHandle&, const EditorState& s) { return s; }
EditorState saveCurrentBuffer(const TermHandle&, const EditorState& s) { return s; }
EditorState saveAsFinish(const TermHandle&, const EditorState& s) { return s; }
EditorState openFileDialog(const TermHandle&, const EditorState& s) { return s; }
EditorState openFileFinish(const TermHandle&, const EditorState& s) { return s; }
EditorState closeCurrentBuffer(const TermHandle&, const EditorState& s) { return s; }
EditorState gotoLineDialog(const TermHandle&, const EditorState& s) { return s; }
EditorState gotoLineFromDialog(const TermHandle&, const EditorState& s) { return s; }
Dialog quitDialog(const EditorState&) { return Dialog{}; }

} // namespace korvel
