// Temporary bodies: each is replaced by the real command.
#include "app/Commands.hpp"

namespace korvel {

EditorState deleteCharForward(const TermHandle&, const EditorState& s) { return s; }
EditorState deleteCharBackward(const TermHandle&, const EditorState& s) { return s; }
EditorState deleteWordRight(const TermHandle&, const EditorState& s) { return s; }
EditorState deleteWordLeft(const TermHandle&, const EditorState& s) { return s; }
EditorState cleanupWhitespaceAtPoint(const TermHandle&, const EditorState& s) { return s; }
EditorState insertNewline(const TermHandle&, const EditorState& s) { return s; }
EditorState cutToEndOfLine(const TermHandle&, const EditorState& s) { return s; }
EditorState cutToStartOfLine(const TermHandle&, const EditorState& s) { return s; }
EditorState cutLine(const TermHandle&, const EditorState& s) { return s; }
EditorState undoChange(const TermHandle&, const EditorState& s) { return s; }
EditorState redoChange(const TermHandle&, const EditorState& s) { return s; }
EditorState insertAtPoint(const TermHandle&, const EditorState& s) { return s; }
EditorState insertAfterPoint(const TermHandle&, const EditorState& s) { return s; }
EditorState insertBeforePoint(const TermHandle&, const EditorState& s) { return s; }
EditorState openLineBelow(const TermHandle&, const EditorState& s) { return s; }
EditorState openLineAbove(const TermHandle&, const EditorState& s) { return s; }
EditorState insertAtEndOfLine(const TermHandle&, const EditorState& s) { return s; }
EditorState insertAtStartOfLine(const TermHandle&, const EditorState& s) { return s; }
EditorState changeCharForward(const TermHandle&, const EditorState& s) { return s; }
EditorState changeCharBackward(const TermHandle&, const EditorState& s) { return s; }
EditorState changeToEndOfLine(const TermHandle&, const EditorState& s) { return s; }
EditorState changeToStartOfLine(const TermHandle&, const EditorState& s) { return s; }
EditorState changeLine(const TermHandle&, const EditorState& s) { return s; }
EditorState exitToCommandMode(const TermHandle&, const EditorState& s) { return s; }
EditorAction cutPair(char32_t, char32_t) { return [](const TermHandle&, const EditorState& s) { return s; }; }
EditorAction changePair(char32_t, char32_t) { return [](const TermHandle&, const EditorState& s) { return s; }; }

} // namespace korvel
