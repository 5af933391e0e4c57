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

namespace {

// The parameterised capabilities, as keys of the expansion cache.
enum ParamCap : std::int64_t { kCup, kCub, kCuf, kCuu, kCud, kHpa, kVpa };

// Never more cached expansions than this: a few screens' worth of motions.
constexpr std::size_t kMaxExpansions = 8192;
// Single steps are repeated up to this many times.
constexpr std::int64_t kMaxSteps = 4;

// A line feed may also return the carriage (the driver's onlcr), so it is no motion here.
bool usable(const std::string &cap) {
    return !cap.empty() && cap.find('\n') == std::string::npos;
}

std::string repeated(const std::string &step, std::int64_t times) {
    std::string s;
    for (std::int64_t i = 0; i < times; ++i)
        s += step;
    return s;
}

// Keeps the shortest of the capabilities offered (empty ones do not count).
struct Shortest {
    const std::string *best = nullptr;
    void offer(const std::string &s) {
        if (!s.empty() && (!best || s.size() < best->size()))
            best = &s;
    }
};

} // namespace

const std::string &FrameWriter::expanded(int cap, std::int64_t value) {
    const std::int64_t key = (static_cast<std::int64_t>(cap) << 48) | value;
    if (auto it = expansions_.find(key); it != expansions_.end())
        return it->second;
    std::string s;
    switch (cap) {
    case kCup:
        s = caps_.moveTo(value & 0xFFFFFF, value >> 24);
        break;
    case kCub:
        s = TermCaps::expand(caps_.cub, value);
        break;
    case kCuf:
        s = TermCaps::expand(caps_.cuf, value);
        break;
    case kCuu:
        s = TermCaps::expand(caps_.cuu, value);
        break;
    case kCud:
        s = TermCaps::expand(caps_.cud, value);
        break;
    case kHpa:
        s = TermCaps::expand(caps_.hpa, value);
        break;
    case kVpa:
        s = TermCaps::expand(caps_.vpa, value);
        break;
    }
    return expansions_.emplace(key, std::move(s)).first->second;
}

const std::string &FrameWriter::motion(std::int64_t column, std::int64_t row) {
    static const std::string none;
    Shortest whole;
    whole.offer(expanded(kCup, (row << 24) | column));
    if (column == 0 && row == 0)
        whole.offer(caps_.home);
    auto fallback = [&]() -> const std::string & { return whole.best ? *whole.best : none; };
    if (!placeKnown_)
        return fallback();
    // A vertical part that keeps the column, then a horizontal part.
    const std::int64_t dy = row - row_, dx = column - column_;
    std::string vSteps, hSteps, fromCr;
    Shortest v, h;
    if (dy != 0) {
        const std::string &step = dy > 0 ? caps_.cud1 : caps_.cuu1;
        if (usable(step) && std::abs(dy) <= kMaxSteps)
            v.offer(vSteps = repeated(step, std::abs(dy)));
        v.offer(expanded(dy > 0 ? kCud : kCuu, std::abs(dy)));
        v.offer(expanded(kVpa, row));
        if (!v.best)
            return fallback();
    }
    if (dx != 0) {
        const std::string &step = dx > 0 ? caps_.cuf1 : caps_.cub1;
        if (usable(step) && std::abs(dx) <= kMaxSteps)
            h.offer(hSteps = repeated(step, std::abs(dx)));
        h.offer(expanded(dx > 0 ? kCuf : kCub, std::abs(dx)));
        h.offer(expanded(kHpa, column));
        if (usable(caps_.cr)) {
            fromCr = caps_.cr;
            if (column > 0) {
                Shortest rest;
                std::string steps;
                if (usable(caps_.cuf1) && column <= kMaxSteps)
                    rest.offer(steps = repeated(caps_.cuf1, column));
                rest.offer(expanded(kCuf, column));
                fromCr = rest.best ? fromCr + *rest.best : std::string();
            }
            h.offer(fromCr);
        }
        if (!h.best)
            return fallback();
    }
    candidate_.clear();
    if (v.best)
        candidate_ += *v.best;
    if (h.best)
        candidate_ += *h.best;
    return !whole.best || candidate_.size() < whole.best->size() ? candidate_ : *whole.best;
}

void FrameWriter::moveTo(std::int64_t column, std::int64_t row, std::string &out) {
    if (placeKnown_ && column == column_ && row == row_)
        return;
    out += motion(column, row);
    placeKnown_ = true;
    column_ = column;
    row_ = row;
    noteTarget(out);
}

void FrameWriter::noteTarget(const std::string &out) {
    if (placeKnown_ && attrKnown_ && column_ == targetColumn_ && row_ == targetRow_)
        marks_.push_back(Mark{out.size(), attr_});
}

void FrameWriter::setAttr(const TextAttr &attr, std::string &out) {
    if (attrKnown_ && sameAttr(attr_, attr))
        return;
    const std::pair<TextStyle, const std::string *> styles[] = {
        {kBold, &caps_.bold},
        {kUnderline, &caps_.underline},
        {kReverseVideo, &caps_.reverse},
        {kBlink, &caps_.blink},
        {kDim, &caps_.dim},
        {kItalic, &caps_.italic},
        {kStandout, &caps_.standout},
    };
    auto addStyles = [&](TextStyle bits, std::string &to) {
        for (const auto &[bit, cap] : styles)
            if ((bits & bit) != 0)
                to += *cap;
    };
    // From scratch: reset, then every style and colour.
    std::string &full = attrBytes_;
    full = caps_.sgr0;
    addStyles(attr.style, full);
    if (attr.fg)
        full += caps_.foreground[attr.fg->value];
    if (attr.bg)
        full += caps_.background[attr.bg->value];
    // From the current attribute: styles can only be added, a colour that goes back to the
    // default takes op, which resets both colours.
    if (attrKnown_ && (attr.style & attr_.style) == attr_.style) {
        std::string change;
        addStyles(static_cast<TextStyle>(attr.style & ~attr_.style), change);
        const bool toDefault = (attr_.fg && !attr.fg) || (attr_.bg && !attr.bg);
        if (!toDefault || !caps_.op.empty()) {
            if (toDefault)
                change += caps_.op;
            if (attr.fg && (toDefault || attr.fg != attr_.fg))
                change += caps_.foreground[attr.fg->value];
            if (attr.bg && (toDefault || attr.bg != attr_.bg))
                change += caps_.background[attr.bg->value];
            if (change.size() < full.size()) {
                out += change;
                attr_ = attr;
                return;
            }
        }
    }
    out += full;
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
    if (!placeKnown_ || y != row_ || gap < 1 || gap > kBridgeCells || !attrKnown_ ||
        static_cast<std::size_t>(gap) >= motion(x, y).size())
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
            noteTarget(out);
        }
    }
}

void FrameWriter::renderCursor(const CursorRequest &cursor, std::int64_t width, std::int64_t height,
                               std::string &out) {
    bool inside =
        cursor.column >= 0 && cursor.row >= 0 && cursor.column < width && cursor.row < height;
    if (cursor.visible && inside) {
        returnToTarget(cursor, out);
        if (!cursorVisible_)
            out += caps_.cnorm;
        cursorVisible_ = true;
    } else if (!cursor.visible && cursorVisible_) {
        out += caps_.civis;
        cursorVisible_ = false;
    }
}

void FrameWriter::returnToTarget(const CursorRequest &cursor, std::string &out) {
    if (placeKnown_ && cursor.column == column_ && cursor.row == row_)
        return;
    const std::string &back = motion(cursor.column, cursor.row);
    // Restoring a place saved on the way is shorter than most motions back. Only a place
    // saved with the attribute now in force will do: a restore may bring back the saved
    // attribute as well, or may not.
    if (attrKnown_ && !caps_.sc.empty() && !caps_.rc.empty() &&
        caps_.sc.size() + caps_.rc.size() < back.size()) {
        for (auto mark = marks_.rbegin(); mark != marks_.rend(); ++mark) {
            if (!sameAttr(mark->attr, attr_))
                continue;
            out.insert(mark->offset, caps_.sc);
            out += caps_.rc;
            placeKnown_ = true;
            column_ = cursor.column;
            row_ = cursor.row;
            return;
        }
    }
    moveTo(cursor.column, cursor.row, out);
}

void FrameWriter::render(const CellGrid &shown, const CellGrid &next, const CursorRequest &cursor,
                         std::string &out) {
    if (expansions_.size() > kMaxExpansions)
        expansions_.clear();
    marks_.clear();
    const bool inside = cursor.column >= 0 && cursor.row >= 0 && cursor.column < next.width &&
                        cursor.row < next.height;
    targetColumn_ = cursor.visible && inside ? cursor.column : -1;
    targetRow_ = cursor.visible && inside ? cursor.row : -1;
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
    noteTarget(out);
    renderCells(*before, next, out);
    renderCursor(cursor, next.width, next.height, out);
    marks_.clear();
    targetColumn_ = targetRow_ = -1;
}

} // namespace korvel
