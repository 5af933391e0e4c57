// Temporary bodies: each is replaced by the real command.
#include "app/Commands.hpp"

namespace korvel {

EditorState findForward(const TermHandle&, const EditorState& s) { return s; }
EditorState findBackward(const TermHandle&, const EditorState& s) { return s; }
EditorState incrementalSearch(const TermHandle&, const EditorState& s) { return s; }

} // namespace korvel
