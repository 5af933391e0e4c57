// The measured screen size and the drawing of buffer text into terminal images.
#pragma once

#include "platform/image/Image.hpp"
#include "platform/rope/RopeText.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace korvel {

// The terminal's display size, each measured once at its first read (thread-safe)
// and kept for the rest of the process. Throws TermError when there is no terminal.
[[nodiscard]] std::int64_t rawScreenWidth();
[[nodiscard]] std::int64_t rawScreenHeight();
// Fixes the size before the first read, for programs without a terminal (tests).
// Has no effect on a value already measured.
void presetScreenSize(std::int64_t width, std::int64_t height);

// The background of selected text: paletteColor(88, 151, 184).
[[nodiscard]] const CellColor& selectionBackground();

// One row per line of text, each character styled by the colour spans (foreground,
// the last covering span wins) and the selection ranges (background), each row filled
// with blanks to width characters. Offsets are start + index in text. Linear in the
// drawn characters plus the ranges and spans: only those that meet the drawn offsets
// are kept, once per call.
[[nodiscard]] TermImage drawText(const RopeText& text, std::int64_t start,
                                 const std::vector<std::pair<std::int64_t, std::int64_t>>& selectionRanges,
                                 const std::vector<std::tuple<std::int64_t, std::int64_t, CellColor>>& colorSpans,
                                 std::int64_t width);
// drawText of a text given as valid UTF-8: the same image, without a rope to build for it.
[[nodiscard]] TermImage drawUtf8Text(std::string utf8, std::int64_t start,
                                     const std::vector<std::pair<std::int64_t, std::int64_t>>& selectionRanges,
                                     const std::vector<std::tuple<std::int64_t, std::int64_t, CellColor>>& colorSpans,
                                     std::int64_t width);

} // namespace korvel
