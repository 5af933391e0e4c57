#include "platform/term/FrameWriter.hpp"

#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace korvel {
namespace {

// Updates of more cells than this are drawn with the cursor hidden.
constexpr std::int64_t kHideAbove = 16;
// Up to this many unchanged cells are written again rather than skipped with a motion.
constexpr std::int64_t kBridgeCells = 4;

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool sameAttr(const TextAttr &a, const TextAttr &b) {
    return a.style == b.style && a.fg == b.fg && a.bg == b.bg;
}

// The same as operator==, with the field that differs most often first.
bool sameCell(const ScreenCell &a, const ScreenCell &b) {
    return a.ch == b.ch && a.width == b.width && a.marks[0] == b.marks[0] &&
           a.marks[1] == b.marks[1] && sameAttr(a.attr, b.attr);
}

} // namespace

FrameWriter::FrameWriter(TermCaps caps) : caps_(std::move(caps)) {}

void FrameWriter::forget() {
    cursorVisible_ = true;
    placeKnown_ = false;
    attrKnown_ = false;
}

void FrameWriter::moveTo(std::int64_t column, std::int64_t row, std::string &out) {
    if (placeKnown_ && column == column_ && row == row_)
        return;
    out += caps_.moveTo(column, row);
    placeKnown_ = true;
    column_ = column;
    row_ = row;
}

void FrameWriter::setAttr(const TextAttr &attr, std::string &out) {
    if (attrKnown_ && sameAttr(attr_, attr))
        return;
    out += caps_.sgr0;
    const std::pair<TextStyle, const std::string *> styles[] = {
        {kBold, &caps_.bold},
        {kUnderline, &caps_.underline},
        {kReverseVideo, &caps_.reverse},
        {kBlink, &caps_.blink},
        {kDim, &caps_.dim},
        {kItalic, &caps_.italic},
        {kStandout, &caps_.standout},
    };
    for (const auto &[bit, cap] : styles)
        if ((attr.style & bit) != 0)
            out += *cap;
    if (attr.fg)
        out += caps_.foreground[attr.fg->value];
    if (attr.bg)
        out += caps_.background[attr.bg->value];
    attr_ = attr;
    attrKnown_ = true;
}

void FrameWriter::putCell(const ScreenCell &cell, std::string &out) {
    // Cells come from the rasteriser, which never lets a control character through; if one
    // slipped by it must still not reach the terminal.
    assert(!isControl(cell.ch));
    char32_t ch = isControl(cell.ch) ? U'\uFFFD' : cell.ch;
    int width = cell.width == 2 ? 2 : 1;
    setAttr(cell.attr, out);
    if (ch < 0x80)
        out.push_back(static_cast<char>(ch));
    else
        utf8Append(out, ch);
    if (cell.marks[0] != 0)
        for (char32_t mark : cell.marks)
            if (mark != 0 && !isControl(mark))
                utf8Append(out, mark);
    column_ += width;
}

bool FrameWriter::bridgeGap(const CellGrid &next, std::int64_t x, std::int64_t y,
                            std::string &out) {
    // Rewriting a few unchanged cells in the current attribute is shorter than a motion.
    std::int64_t gap = x - column_;
    if (!placeKnown_ || y != row_ || gap < 1 || gap > kBridgeCells || !attrKnown_)
        return false;
    for (std::int64_t i = column_; i < x; ++i) {
        const ScreenCell &c = next.at(i, y);
        if (c.width != 1 || c.ch >= 0x80 || c.marks[0] != 0 || !sameAttr(c.attr, attr_))
            return false;
    }
    for (std::int64_t i = column_; i < x; ++i)
        putCell(next.at(i, y), out);
    return true;
}

void FrameWriter::renderCells(const CellGrid &shown, const CellGrid &next, std::string &out) {
    // Writing the bottom-right cell would scroll a terminal that wraps at once.
    bool skipLastCell = caps_.autoMargins && !caps_.eatsNewline;
    std::int64_t written = 0;
    const std::int64_t width = next.width;
    for (std::int64_t y = 0; y < next.height; ++y) {
        const ScreenCell *before = shown.cells.data() + y * width;
        const ScreenCell *row = next.cells.data() + y * width;
        // Rasterised grids hold no undefined bytes, so an unchanged row is one memcmp.
        if (std::memcmp(static_cast<const void *>(row), static_cast<const void *>(before),
                        static_cast<std::size_t>(width) * sizeof(ScreenCell)) == 0 ||
            std::equal(row, row + width, before, sameCell))
            continue;
        for (std::int64_t x = 0; x < width; ++x) {
            const ScreenCell &cell = row[x];
            if (sameCell(cell, before[x]) &&
                !(cell.width == 2 && x + 1 < width && !sameCell(row[x + 1], before[x + 1])))
                continue;
            if (cell.width == 0 && x > 0 && row[x - 1].width == 2)
                continue; // written with its first half
            bool wide = cell.width == 2 && x + 1 < width;
            if (skipLastCell && y == next.height - 1 && x + (wide ? 1 : 0) == width - 1)
                continue;
            // A large update is drawn with the cursor hidden, so that it does not run across
            // the screen; a small one is not worth the bytes.
            if (++written == kHideAbove && cursorVisible_) {
                out += caps_.civis;
                cursorVisible_ = false;
            }
            if (!bridgeGap(next, x, y, out))
                moveTo(x, y, out);
            if (cell.width == 0 || (cell.width == 2 && !wide)) {
                ScreenCell blank = cell; // a stray half shows as a blank
                blank.ch = U' ';
                blank.width = 1;
                putCell(blank, out);
            } else {
                putCell(cell, out);
            }
            // At the right margin the terminal's cursor place is in doubt until it moves.
            if (column_ >= width)
                placeKnown_ = false;
        }
    }
}

void FrameWriter::renderCursor(const CursorRequest &cursor, std::int64_t width, std::int64_t height,
                               std::string &out) {
    bool inside =
        cursor.column >= 0 && cursor.row >= 0 && cursor.column < width && cursor.row < height;
    if (cursor.visible && inside) {
        moveTo(cursor.column, cursor.row, out);
        if (!cursorVisible_)
            out += caps_.cnorm;
        cursorVisible_ = true;
    } else if (!cursor.visible && cursorVisible_) {
        out += caps_.civis;
        cursorVisible_ = false;
    }
}

void FrameWriter::render(const CellGrid &shown, const CellGrid &next, const CursorRequest &cursor,
                         std::string &out) {
    bool whole = shown.width != next.width || shown.height != next.height ||
                 shown.cells.size() != next.cells.size();
    CellGrid blank;
    const CellGrid *before = &shown;
    if (whole) {
        // Clearing fills with the current background, so reset the attribute first.
        out += caps_.sgr0;
        attr_ = defaultAttr();
        attrKnown_ = true;
        out += caps_.clear;
        placeKnown_ = false;
        blank.width = next.width;
        blank.height = next.height;
        blank.cells.assign(next.cells.size(), ScreenCell{});
        before = &blank;
    }
    renderCells(*before, next, out);
    renderCursor(cursor, next.width, next.height, out);
}

} // namespace korvel
