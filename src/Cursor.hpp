// The line-zipper cursor: a text held as the lines above the cursor (nearest first), the
// current line and the lines below, with the cursor's line, column and position and the
// texts of the latest insertion and deletion. Self-contained: it uses only platform/text.
//
// The cursor's text is its lines in order, each followed by "\n". Operations take the
// cursor last and never check its invariants (cLine is the size of lzBefore, cColumn lies
// within lzAt, cPosition counts the lines above plus cColumn, no line holds "\n"); a
// hand-built cursor that breaks them gets what the rules compute from its fields.
//
// `delete` is a C++ keyword: the edit is spelled `delete_`.
#pragma once

#include "platform/text/List.hpp"
#include "platform/text/PackedText.hpp"

#include <cstdint>
#include <functional>
#include <tuple>

namespace korvel::cursor {

struct LineZipper {
    List<PackedText> lzBefore; // nearest first: the text's first line is the last element
    PackedText lzAt;
    List<PackedText> lzAfter; // in text order
    friend bool operator==(const LineZipper &, const LineZipper &) = default;
};

struct Cursor {
    std::int64_t cLine = 0;
    std::int64_t cColumn = 0;
    std::int64_t cPosition = 0;
    PackedText cLastInsertedText;
    PackedText cLastDeletedText;
    LineZipper cLineZipper;
    friend bool operator==(const Cursor &, const Cursor &) = default;
};

// One empty line, every counter 0.
extern const Cursor newCursor;

// (start of the current line, cursor position, start of the next line)
using Anchor = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

using CursorPredicate = std::function<bool(const Cursor &)>;

// Conversions. A final "\n" of the text leaves no empty line behind.
[[nodiscard]] Cursor textToCursor(const PackedText &text);
[[nodiscard]] PackedText cursorToText(const Cursor &c);
[[nodiscard]] List<PackedText> cursorToLines(const Cursor &c);
[[nodiscard]] Anchor cursorToAnchor(const Cursor &c);

// Predicates, cursor last so that they can be handed to moveLeftWhile / moveRightWhile.
[[nodiscard]] bool onPosition(std::int64_t offset, const Cursor &c);
[[nodiscard]] bool onStartOfLine(const Cursor &c);
[[nodiscard]] bool onEndOfLine(const Cursor &c);

// Motions. Vertical motions land at column 0 (there is no goal column); the stepping
// motions stop at the ends of the text even when the predicate still holds.
[[nodiscard]] Cursor moveUp(const Cursor &c);
[[nodiscard]] Cursor moveDown(const Cursor &c);
[[nodiscard]] Cursor moveLeft(const Cursor &c);
[[nodiscard]] Cursor moveRight(const Cursor &c);
[[nodiscard]] Cursor moveLeftWhile(const CursorPredicate &pred, const Cursor &c);
[[nodiscard]] Cursor moveRightWhile(const CursorPredicate &pred, const Cursor &c);
[[nodiscard]] Cursor moveStartOfLine(const Cursor &c);
[[nodiscard]] Cursor moveEndOfLine(const Cursor &c);
[[nodiscard]] Cursor moveStartOfText(const Cursor &c);
[[nodiscard]] Cursor moveEndOfText(const Cursor &c);
[[nodiscard]] Cursor gotoPosition(std::int64_t offset, const Cursor &c);

// Edits. Each records what it inserted or removed in cLastInsertedText /
// cLastDeletedText, except backspace, which records nothing.
[[nodiscard]] Cursor insertText(const PackedText &text, const Cursor &c);
[[nodiscard]] Cursor backspace(const Cursor &c);
[[nodiscard]] Cursor delete_(const Cursor &c);
[[nodiscard]] Cursor deleteLine(const Cursor &c);
[[nodiscard]] Cursor deleteStartOfLine(const Cursor &c);
[[nodiscard]] Cursor deleteEndOfLine(const Cursor &c);

} // namespace korvel::cursor
