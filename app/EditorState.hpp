// The editor's state: buffers, mode, options, selection, clipboard, dialog, search, error.
#pragma once

#include "platform/io/IoFailure.hpp"
#include "platform/rope/RopeText.hpp"
#include "platform/term/InputEvent.hpp"
#include "platform/term/Terminal.hpp"
#include "platform/text/TextUtil.hpp"
#include "src/Bindset.hpp"
#include "src/Buffer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace korvel {

enum class EditorMode { Command, Editing, Selection, Interactive, Error };
enum class Direction { Forward, Backward };
enum class SelectionMode { CharWise, LineWise };

struct Options {
    KeyboardLayout _optKeyboardLayout = KeyboardLayout::Dvorak;
    bool _optEnableSmartNewline = true;
    bool _optEnableSmartStartOfLine = true;
    bool _optShowLineNumbers = true;
    bool operator==(const Options&) const = default;
};

struct SearchContext {
    std::int64_t _scFrom = 0;
    Direction _scDirection = Direction::Forward;
    bool operator==(const SearchContext&) const = default;
};

// Anchor: (start of the anchor's line, anchor position, end of the anchor's line).
struct SelectionState {
    SelectionMode sMode = SelectionMode::CharWise;
    std::tuple<std::int64_t, std::int64_t, std::int64_t> sAnchor;
    bool operator==(const SelectionState&) const = default;
};

struct EditorState;
// A command: the open terminal and the state in, the next state out; may do file I/O.
using EditorAction = std::function<EditorState(const TermHandle&, const EditorState&)>;

struct Dialog {
    std::string dTag;
    LazyText dPrompt;
    LazyText dText;
    std::int64_t dPoint = 0;
    std::optional<EditorAction> dUpdate;
    std::optional<EditorAction> dFinish;
};

struct EditorState {
    BufferZipper _esBufferZipper;
    std::optional<SelectionState> esSelection;
    EditorMode _esMode = EditorMode::Command;
    std::optional<RopeText> esClipboard;
    Options _esOptions;
    std::optional<InputEvent> esKeyPrefix;
    std::optional<InputEvent> esLastEvent;
    std::optional<Dialog> esDialog;
    SearchContext _esSearchContext;
    std::optional<IoFailure> _esError;
    bool esQuit = false;
};

[[nodiscard]] inline const Options& defaultOptions() {
    static const Options o{};
    return o;
}
[[nodiscard]] inline const SearchContext& initialSearchContext() {
    static const SearchContext c{};
    return c;
}

// The current buffer, and the state with it replaced.
[[nodiscard]] inline const Buffer& currentBuffer(const EditorState& s) {
    return s._esBufferZipper.bzAt;
}
[[nodiscard]] inline EditorState withCurrentBuffer(EditorState s, Buffer b) {
    s._esBufferZipper.bzAt = std::move(b);
    return s;
}
// The state with f applied to its current buffer.
template <class F> [[nodiscard]] EditorState onCurrentBuffer(EditorState s, F&& f) {
    s._esBufferZipper.bzAt = f(s._esBufferZipper.bzAt);
    return s;
}
[[nodiscard]] inline Buffer flagModified(Buffer b) {
    b.modified = true;
    return b;
}

} // namespace korvel
