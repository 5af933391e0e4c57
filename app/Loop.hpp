// The main loop, and the pure step that turns one input event into the next state.
#pragma once

#include "app/EditorState.hpp"

namespace korvel {

// The state after the event E: esLastEvent := E, then the dispatch of the mode in force
// (key tables in Command, Editing and Selection mode, the dialog keys in Interactive
// mode, leaving Error mode). Runs commands, so it may do file I/O; draws nothing.
[[nodiscard]] EditorState dispatchEvent(const TermHandle &term, const EditorState &s,
                                        const InputEvent &event);

// Draws a frame, places the cursor, waits for an event and dispatches it, until a
// state with esQuit set has been produced; that state is the result.
[[nodiscard]] EditorState runEditor(const TermHandle &term, const EditorState &s);

} // namespace korvel
