// Temporary bodies: each is replaced by the real command.
#include "app/Commands.hpp"

namespace korvel {

EditorState startSelection(const TermHandle&, const EditorState& s) { return s; }
EditorState toggleSelectionMode(const TermHandle&, const EditorState& s) { return s; }
EditorState swapSelectionEnds(const TermHandle&, const EditorState& s) { return s; }
EditorState copyLineOrSelection(const TermHandle&, const EditorState& s) { return s; }
EditorState cutLineOrSelection(const TermHandle&, const EditorState& s) { return s; }
EditorState pasteClipboard(const TermHandle&, const EditorState& s) { return s; }
EditorState changeSelection(const TermHandle&, const EditorState& s) { return s; }
EditorAction surroundSelection(char32_t, char32_t) { return [](const TermHandle&, const EditorState& s) { return s; }; }
Range selectionRange(SelectionMode, const std::tuple<std::int64_t, std::int64_t, std::int64_t>&, const Buffer&) { return {0, 0}; }
EditorState copySelection(const EditorState& s) { return s; }
EditorState cutSelection(const EditorState& s) { return s; }

} // namespace korvel
