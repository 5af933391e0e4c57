// Composition of one frame from the editor state: text area, line numbers, status line,
// bottom line and the list widget's test image on top, and where the cursor goes.
#pragma once

#include "app/EditorState.hpp"
#include "platform/image/Image.hpp"

#include <cstdint>
#include <utility>

namespace korvel {

// Default style and foreground on the light grey of the status line; and that in bold.
[[nodiscard]] const TextAttr &statusAttr();
[[nodiscard]] const TextAttr &statusBoldAttr();

// Width of the number column, gap included: 0 when the numbers are off.
[[nodiscard]] std::int64_t numberColumnWidth(const EditorState &s);

// What the text area draws of a buffer: the lines [top, end), each cut to its first `width`
// characters. The search marks the matches on these.
struct TextAreaLines {
    std::int64_t top = 0;
    std::int64_t end = 0;
    std::int64_t width = 0;
};
[[nodiscard]] TextAreaLines textAreaLines(const Buffer &b);

[[nodiscard]] TermImage lineNumberColumn(const EditorState &s);
// The visible lines, not yet shifted right of the number column.
[[nodiscard]] TermImage textArea(const EditorState &s);
[[nodiscard]] TermImage modeBadge(const EditorState &s);
[[nodiscard]] TermImage statusLine(const EditorState &s);
[[nodiscard]] TermImage dialogLine(const EditorState &s);

[[nodiscard]] TermPicture composeFrame(const EditorState &s);
// (column, row) of the point on the screen; columns count characters.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> cursorPosition(const EditorState &s);

} // namespace korvel
