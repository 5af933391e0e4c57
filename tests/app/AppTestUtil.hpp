// Helpers for the editor application's tests: states from texts marked with the point,
// running commands, and feeding events through the main loop's dispatch.
//
//   EditorState s = stateWith("ab|c");          // point at 2, Command mode
//   s = run(goRight, s);                        // a command, on a closed terminal
//   EXPECT_EQ(markedText(s), "abc|");
//   s = press(s, {charEvent(U'u'), charEvent(U'u')});   // keys through dispatch
//   s = typeKeys(s, "mt");                      // each character as a key without modifiers
#pragma once

#include "app/Commands.hpp"
#include "app/EditorState.hpp"
#include "app/Loop.hpp"
#include "platform/rope/RopeText.hpp"
#include "platform/term/InputEvent.hpp"
#include "platform/text/Utf8.hpp"
#include "src/Buffer.hpp"
#include "src/TermDraw.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Tests never measure a real terminal: the screen is 100 x 40 for every test program
// that includes this header (a no-op once the size is known).
inline void presetTestScreen() {
    presetScreenSize(100, 40);
}
inline const bool kTestScreenPreset = (presetTestScreen(), true);

inline constexpr char kPointMark = '|';

// A new buffer (default window, name "Untitled") holding `marked` without its "|",
// the point where the "|" stood (0 without one) and the goal column at the point's column.
[[nodiscard]] inline Buffer bufferWith(std::string_view marked) {
    presetTestScreen();
    std::string text;
    std::int64_t point = 0;
    std::int64_t column = 0;
    std::int64_t chars = 0;
    std::int64_t goal = 0;
    bool found = false;
    for (std::size_t i = 0; i < marked.size();) {
        if (!found && marked[i] == kPointMark) {
            found = true;
            point = chars;
            goal = column;
            ++i;
            continue;
        }
        std::size_t start = i;
        char32_t c = utf8DecodeValid(marked, i);
        text.append(marked.substr(start, i - start));
        ++chars;
        column = c == U'\n' ? 0 : column + 1;
    }
    Buffer b = newBuffer();
    b.text = RopeText::fromUtf8(text);
    b.point = point;
    b.goalColumn = goal;
    return b;
}

// A buffer with the given window (top line, width, height).
[[nodiscard]] inline Buffer bufferWith(std::string_view marked, Window window) {
    Buffer b = bufferWith(marked);
    b.window = window;
    return b;
}

// The initial state of the editor with one buffer, in the given mode.
[[nodiscard]] inline EditorState stateWith(const Buffer &b, EditorMode mode = EditorMode::Command) {
    EditorState s;
    s._esBufferZipper = BufferZipper{{}, b, {}};
    s._esMode = mode;
    return s;
}
[[nodiscard]] inline EditorState stateWith(std::string_view marked,
                                           EditorMode mode = EditorMode::Command) {
    return stateWith(bufferWith(marked), mode);
}

// Several buffers, the one at index `current` current, the others in order around it.
[[nodiscard]] inline EditorState stateWithBuffers(const std::vector<Buffer> &buffers,
                                                  std::size_t current) {
    EditorState s;
    List<Buffer> before;
    for (std::size_t i = 0; i < current; ++i)
        before = before.push(buffers[i]);
    List<Buffer> after;
    for (std::size_t i = buffers.size(); i > current + 1; --i)
        after = after.push(buffers[i - 1]);
    s._esBufferZipper = BufferZipper{before, buffers[current], after};
    return s;
}

// The text with "|" inserted at the point.
[[nodiscard]] inline RopeText rope(std::string_view s) {
    return RopeText::fromUtf8(s);
}

// The clipboard's text, or "<none>" when nothing was ever cut or copied.
[[nodiscard]] inline std::string clipText(const EditorState &s) {
    return s.esClipboard ? s.esClipboard->toUtf8() : "<none>";
}

[[nodiscard]] inline std::string markedText(const Buffer &b) {
    std::string out = b.text.toUtf8(0, b.point);
    out += kPointMark;
    out += b.text.toUtf8(b.point, b.text.length());
    return out;
}
[[nodiscard]] inline std::string markedText(const EditorState &s) {
    return markedText(currentBuffer(s));
}

// Dialogs with the same data; their actions are compared only by presence.
[[nodiscard]] inline bool sameDialog(const std::optional<Dialog> &a,
                                     const std::optional<Dialog> &b) {
    if (!a || !b)
        return !a && !b;
    return a->dTag == b->dTag && a->dPrompt == b->dPrompt && a->dText == b->dText &&
           a->dPoint == b->dPoint && a->dUpdate.has_value() == b->dUpdate.has_value() &&
           a->dFinish.has_value() == b->dFinish.has_value();
}

// Equal in every field (dialogs as above); names the first field that differs.
[[nodiscard]] inline ::testing::AssertionResult sameState(const EditorState &a,
                                                          const EditorState &b) {
    if (!(a._esBufferZipper.bzAt == b._esBufferZipper.bzAt))
        return ::testing::AssertionFailure()
               << "current buffers differ: " << markedText(a) << " vs " << markedText(b);
    if (!(a._esBufferZipper == b._esBufferZipper))
        return ::testing::AssertionFailure() << "other buffers differ";
    if (a.esSelection != b.esSelection)
        return ::testing::AssertionFailure() << "esSelection";
    if (a._esMode != b._esMode)
        return ::testing::AssertionFailure() << "_esMode " << static_cast<int>(a._esMode) << " vs "
                                             << static_cast<int>(b._esMode);
    if (a.esClipboard != b.esClipboard)
        return ::testing::AssertionFailure() << "esClipboard";
    if (!(a._esOptions == b._esOptions))
        return ::testing::AssertionFailure() << "_esOptions";
    if (a.esKeyPrefix != b.esKeyPrefix)
        return ::testing::AssertionFailure() << "esKeyPrefix";
    if (a.esLastEvent != b.esLastEvent)
        return ::testing::AssertionFailure() << "esLastEvent";
    if (!sameDialog(a.esDialog, b.esDialog))
        return ::testing::AssertionFailure() << "esDialog";
    if (!(a._esSearchContext == b._esSearchContext))
        return ::testing::AssertionFailure() << "_esSearchContext";
    if (a._esError != b._esError)
        return ::testing::AssertionFailure() << "_esError";
    if (a.esQuit != b.esQuit)
        return ::testing::AssertionFailure() << "esQuit";
    return ::testing::AssertionSuccess();
}

// One command on a terminal that is not open (commands never draw).
[[nodiscard]] inline EditorState run(const EditorAction &action, const EditorState &s) {
    return action(TermHandle{}, s);
}

// Events one after the other through the main loop's dispatch, as the loop would.
[[nodiscard]] inline EditorState press(EditorState s, const std::vector<InputEvent> &events) {
    for (const InputEvent &e : events)
        s = dispatchEvent(TermHandle{}, s, e);
    return s;
}
[[nodiscard]] inline EditorState press(const EditorState &s, const InputEvent &e) {
    return dispatchEvent(TermHandle{}, s, e);
}
// Each character of the UTF-8 text as a key without modifiers.
[[nodiscard]] inline EditorState typeKeys(EditorState s, std::string_view keys) {
    for (char32_t c : utf8Decode(keys))
        s = dispatchEvent(TermHandle{}, s, charEvent(c));
    return s;
}

} // namespace korvel
