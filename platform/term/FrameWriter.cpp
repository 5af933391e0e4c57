// The bytes that turn the terminal's last frame into the next: moved rows, cells, the cursor.
#include "platform/term/FrameWriter.hpp"

#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace korvel {
namespace {

// Updates of more than this share of the screen's cells are drawn with the cursor hidden.
constexpr std::int64_t kHideShare = 4;
// Up to this many unchanged cells are written again rather than skipped with a motion.
constexpr std::int64_t kBridgeCells = 4;
// A place jumped to is saved for the next frame when the jump and the attribute change
// there took at least this many bytes.
constexpr std::int64_t kSaveWorth = 12;

// The styles a cell can have, in the order their capabilities are sent.
constexpr TextStyle kStyleBits = 0x7F;
constexpr std::pair<TextStyle, std::string TermCaps::*> kStyleCaps[] = {
    {kBold, &TermCaps::bold},
    {kUnderline, &TermCaps::underline},
    {kReverseVideo, &TermCaps::reverse},
    {kBlink, &TermCaps::blink},
    {kDim, &TermCaps::dim},
    {kItalic, &TermCaps::italic},
    {kStandout, &TermCaps::standout},
};

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

struct FrameWriter::Sink {
    std::string *out = nullptr;
    std::int64_t bytes = 0;

    void put(const std::string &s, std::int64_t times = 1) {
        bytes += static_cast<std::int64_t>(s.size()) * times;
        if (out)
            appendRepeated(*out, s, times);
    }
    void put(const ParamCap &cap, std::int64_t a, std::int64_t b = 0) {
        bytes += static_cast<std::int64_t>(cap.size(a, b));
        if (out)
            cap.append(*out, a, b);
    }
};

FrameWriter::FrameWriter(TermCaps caps)
    : caps_(std::move(caps)), motions_(caps_), csr_(caps_.csr, 2), indn_(caps_.indn, 1),
      rin_(caps_.rin, 1), il_(caps_.il, 1), dl_(caps_.dl, 1),
      // DECSC and DECRC save and restore the rendition with the place.
      restoreBringsAttr_(caps_.sc == "\x1b" "7" && caps_.rc == "\x1b" "8") {
    for (std::size_t bits = 0; bits < styleBytes_.size(); ++bits)
        for (const auto &[bit, cap] : kStyleCaps)
            if ((bits & bit) != 0)
                styleBytes_[bits] += (caps_.*cap).size();
}

void FrameWriter::forget() {
    cursorVisible_ = true;
    placeKnown_ = false;
    attrKnown_ = false;
    slot_ = Slot{};
    jumpsBefore_.clear();
}

CursorMotions::Motion FrameWriter::plan(std::int64_t column, std::int64_t row) const {
    return motions_.plan(placeKnown_, column_, row_, column, row);
}

void FrameWriter::emit(const Motion &m, std::int64_t column, std::int64_t row,
                       std::string &out) const {
    motions_.emit(m, column_, row_, column, row, out);
}

bool FrameWriter::moveTo(std::int64_t column, std::int64_t row, std::string &out,
                         const TextAttr *next) {
    if (placeKnown_ && column == column_ && row == row_)
        return false;
    const Motion m = plan(column, row);
    if (slotUsable()) {
        // Restoring the saved place, and moving on from there if need be. A restore may
        // bring the saved attribute: weigh what the cell then needs.
        const Motion on = motions_.plan(true, slot_.column, slot_.row, column, row);
        auto change = [&](const TextAttr *from) -> std::size_t {
            return !next || (from && *from == *next) ? 0 : attrStep(from, *next).bytes;
        };
        const TextAttr *now = attrKnown_ ? &attr_ : nullptr;
        const TextAttr *after = restoreBringsAttr_ ? &slot_.attr : now;
        if (on.kind != Motion::Kind::None &&
            (m.kind == Motion::Kind::None ||
             caps_.rc.size() + on.bytes + change(after) < m.bytes + change(now))) {
            out += caps_.rc;
            restoredAt_ = out.size();
            usedSlot_ = usedSlot_ || next != nullptr;
            if (restoreBringsAttr_) {
                attr_ = slot_.attr;
                attrKnown_ = true;
            }
            column_ = slot_.column;
            row_ = slot_.row;
            emit(on, column, row, out);
            return arrive(column, row, out);
        }
    }
    emit(m, column, row, out);
    return arrive(column, row, out);
}

bool FrameWriter::arrive(std::int64_t column, std::int64_t row, const std::string &out) {
    placeKnown_ = true;
    column_ = column;
    row_ = row;
    noteTarget(out);
    return true;
}

bool FrameWriter::slotUsable() const {
    // Without a restore that brings the saved attribute back, only a place saved with the
    // attribute now in force will do: the restore may bring it back, or may not.
    return slot_.known && !caps_.rc.empty() &&
           (restoreBringsAttr_ || (attrKnown_ && slot_.attr == attr_));
}

void FrameWriter::noteTarget(const std::string &out) {
    if (placeKnown_ && attrKnown_ && column_ == targetColumn_ && row_ == targetRow_)
        marks_.push_back(Mark{out.size(), attr_});
}

void FrameWriter::setAttr(const TextAttr &attr, std::string &out) {
    if (attrKnown_ && attr_ == attr)
        return;
    appendAttr(attrStep(attrKnown_ ? &attr_ : nullptr, attr), attr, out);
    attr_ = attr;
    attrKnown_ = true;
}

FrameWriter::AttrStep FrameWriter::attrStep(const TextAttr *from, const TextAttr &attr) const {
    auto fgBytes = [&](bool set) { return set ? caps_.foreground[attr.fg->value].size() : 0; };
    auto bgBytes = [&](bool set) { return set ? caps_.background[attr.bg->value].size() : 0; };
    // From scratch: reset, then every style and colour.
    AttrStep full{.reset = true,
                  .op = false,
                  .styles = attr.style,
                  .fg = attr.fg.has_value(),
                  .bg = attr.bg.has_value(),
                  .bytes = 0};
    full.bytes = caps_.sgr0.size() + styleBytes_[full.styles & kStyleBits] + fgBytes(full.fg) +
                 bgBytes(full.bg);
    // From the current attribute: styles can only be added, a colour that goes back to the
    // default takes op, which resets both colours.
    if (from && (attr.style & from->style) == from->style) {
        const bool toDefault = (from->fg && !attr.fg) || (from->bg && !attr.bg);
        if (!toDefault || !caps_.op.empty()) {
            AttrStep change{.reset = false,
                            .op = toDefault,
                            .styles = static_cast<TextStyle>(attr.style & ~from->style),
                            .fg = attr.fg && (toDefault || attr.fg != from->fg),
                            .bg = attr.bg && (toDefault || attr.bg != from->bg),
                            .bytes = 0};
            change.bytes = styleBytes_[change.styles & kStyleBits] +
                           (toDefault ? caps_.op.size() : 0) + fgBytes(change.fg) +
                           bgBytes(change.bg);
            if (change.bytes < full.bytes)
                return change;
        }
    }
    return full;
}

void FrameWriter::appendAttr(const AttrStep &step, const TextAttr &attr, std::string &out) const {
    if (step.reset)
        out += caps_.sgr0;
    for (const auto &[bit, cap] : kStyleCaps)
        if ((step.styles & bit) != 0)
            out += caps_.*cap;
    if (step.op)
        out += caps_.op;
    if (step.fg)
        out += caps_.foreground[attr.fg->value];
    if (step.bg)
        out += caps_.background[attr.bg->value];
}

void FrameWriter::putCell(const PackedCell &cell, const CellGrid &grid, std::string &out,
                          bool jumped) {
    // Cells come from the rasteriser, which never lets a control character through; if one
    // slipped by it must still not reach the terminal.
    assert(!isControl(cell.ch()));
    char32_t ch = isControl(cell.ch()) ? U'\uFFFD' : cell.ch();
    int width = cell.width() == 2 ? 2 : 1;
    if (!(attrKnown_ && cell.attrBits() == PackedCell::packedAttr(attr_)))
        setAttr(cell.attr(), out);
    if (jumped)
        jumps_.push_back(Jump{out.size(), column_, row_, attr_,
                              static_cast<std::int64_t>(out.size() - jumpFrom_)});
    if (ch < 0x80)
        out.push_back(static_cast<char>(ch));
    else
        utf8Append(out, ch);
    if (cell.marks() != 0)
        for (char32_t mark : grid.marksOf(cell))
            if (mark != 0 && !isControl(mark))
                utf8Append(out, mark);
    column_ += width;
}

bool FrameWriter::bridgeGap(const PackedCell *row, std::int64_t x, std::int64_t y,
                            std::string &out) {
    // Rewriting a few unchanged cells in the current attribute is shorter than a motion.
    std::int64_t gap = x - column_;
    if (!placeKnown_ || y != row_ || gap < 1 || gap > kBridgeCells || !attrKnown_ ||
        static_cast<std::size_t>(gap) >= plan(x, y).bytes)
        return false;
    const std::uint64_t attr = PackedCell::packedAttr(attr_);
    for (std::int64_t i = column_; i < x; ++i) {
        const PackedCell &c = row[i];
        if (c.width() != 1 || c.ch() >= 0x80 || c.marks() != 0 || c.attrBits() != attr)
            return false;
    }
    for (std::int64_t i = column_; i < x; ++i) {
        out.push_back(static_cast<char>(row[i].ch()));
        ++column_;
    }
    return true;
}

std::int64_t FrameWriter::moveRows(const RowMove &move, std::int64_t height,
                                   std::string *out) const {
    const bool up = move.shift > 0;
    const std::int64_t n = std::abs(move.shift);
    auto absolute = [&](Sink &s, std::int64_t row) {
        if (row == 0 && !caps_.home.empty() && caps_.home.size() < motions_.cup().size(0, 0))
            s.put(caps_.home);
        else
            s.put(motions_.cup(), row, 0);
    };
    // Either one capability with a count or the single one repeated, whichever is shorter.
    auto counted = [&](Sink &s, const ParamCap &many, const std::string &one) {
        if (many.present() && (one.empty() || many.size(n) < one.size() * static_cast<std::size_t>(n)))
            s.put(many, n);
        else
            s.put(one, n);
    };
    // Through the scroll region: set it, scroll it at its bottom (or top) row, reset it.
    // Where the cursor stands once the region is set is not defined, hence the motion.
    auto viaRegion = [&](Sink &s) {
        const std::string &one = up ? caps_.ind : caps_.ri;
        const ParamCap &many = up ? indn_ : rin_;
        const bool whole = move.top == 0 && move.bottom == height - 1;
        if ((up ? caps_.retainsBelow : caps_.retainsAbove) || (one.empty() && !many.present()) ||
            (!whole && !csr_.present()))
            return false;
        if (!whole)
            s.put(csr_, move.top, move.bottom);
        absolute(s, up ? move.bottom : move.top);
        counted(s, many, one);
        if (!whole)
            s.put(csr_, 0, height - 1);
        return true;
    };
    // Through lines deleted at one end of the rows and inserted at the other, which leaves
    // the rows below them where they were.
    auto viaLines = [&](Sink &s) {
        const bool below = move.bottom < height - 1;
        const bool del = dl_.present() || !caps_.dl1.empty();
        const bool ins = il_.present() || !caps_.il1.empty();
        if (caps_.retainsBelow || !del || ((below || !up) && !ins))
            return false;
        if (up) {
            absolute(s, move.top);
            counted(s, dl_, caps_.dl1);
            if (below) {
                absolute(s, move.bottom - n + 1);
                counted(s, il_, caps_.il1);
            }
        } else {
            if (below) {
                absolute(s, move.bottom - n + 1);
                counted(s, dl_, caps_.dl1);
            }
            absolute(s, move.top);
            counted(s, il_, caps_.il1);
        }
        return true;
    };
    Sink region, lines;
    const bool byRegion = viaRegion(region), byLines = viaLines(lines);
    if (!byRegion && !byLines)
        return -1;
    const bool useRegion = byRegion && (!byLines || region.bytes <= lines.bytes);
    if (out) {
        Sink s{out};
        if (useRegion)
            viaRegion(s);
        else
            viaLines(s);
    }
    return useRegion ? region.bytes : lines.bytes;
}

void FrameWriter::applyMoves(const CellGrid &shown, const CellGrid &next, std::string &out) {
    const std::int64_t height = next.height;
    const bool defaultNow = attrKnown_ && attr_ == defaultAttr();
    // Rows the terminal brings in are filled with the current background: the default one.
    const auto reset = static_cast<std::int64_t>(defaultNow ? 0 : caps_.sgr0.size());
    RowPlan plan = planRowMoves(shown, next, [&](const RowMove &m) {
        const std::int64_t bytes = moveRows(m, height, nullptr);
        return bytes < 0 ? bytes : bytes + reset;
    });
    unchanged_ = std::move(plan.unchanged);
    if (plan.moves.empty())
        return;
    if (!defaultNow) {
        out += caps_.sgr0;
        attr_ = defaultAttr();
        attrKnown_ = true;
    }
    for (const RowMove &m : plan.moves) {
        moveRows(m, height, &out);
        for (std::int64_t r = m.top; r <= m.bottom; ++r) {
            const std::int64_t from = r + m.shift;
            before_[static_cast<std::size_t>(r)] =
                from >= m.top && from <= m.bottom ? shown.row(from) : blankRow_.data();
        }
    }
    placeKnown_ = false;
}

void FrameWriter::renderCells(const CellGrid &shown, const CellGrid &next, std::string &out) {
    // Writing the bottom-right cell would scroll a terminal that wraps at once.
    bool skipLastCell = caps_.autoMargins && !caps_.eatsNewline;
    std::int64_t written = 0;
    const std::int64_t width = next.width;
    const std::int64_t hideAbove = std::max<std::int64_t>(16, width * next.height / kHideShare);
    for (std::int64_t y = 0; y < next.height; ++y) {
        if (unchanged_[static_cast<std::size_t>(y)])
            continue;
        const PackedCell *before = before_[static_cast<std::size_t>(y)];
        // Blank rows number no marks, so which grid they are looked up in does not matter.
        const CellGrid &beforeGrid = before == blankRow_.data() ? next : shown;
        const PackedCell *row = next.row(y);
        auto same = [&](std::int64_t x) { return sameShown(row[x], next, before[x], beforeGrid); };
        for (std::int64_t x = 0; x < width; ++x) {
            const PackedCell &cell = row[x];
            if (same(x) && !(cell.width() == 2 && x + 1 < width && !same(x + 1)))
                continue;
            if (cell.width() == 0 && x > 0 && row[x - 1].width() == 2)
                continue; // written with its first half
            bool wide = cell.width() == 2 && x + 1 < width;
            if (skipLastCell && y == next.height - 1 && x + (wide ? 1 : 0) == width - 1)
                continue;
            // A large update is drawn with the cursor hidden, so that it does not run across
            // the screen while the terminal takes it in; a small one is not worth the bytes.
            if (++written == hideAbove && cursorVisible_) {
                out += caps_.civis;
                cursorVisible_ = false;
            }
            jumpFrom_ = out.size();
            TextAttr attr = cell.attr();
            const bool jumped = !bridgeGap(row, x, y, out) && moveTo(x, y, out, &attr);
            if (cell.width() == 0 || (cell.width() == 2 && !wide))
                putCell(cell.withChar(U' ', 1), next, out, jumped); // a stray half shows as a blank
            else
                putCell(cell, next, out, jumped);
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
    if (!(placeKnown_ && cursor.column == column_ && cursor.row == row_)) {
        // Restoring a place saved on the way is shorter than most motions back; but the
        // slot may be worth more kept for the next frame (see keepSlot).
        const bool slotFree = !caps_.sc.empty() && !caps_.rc.empty() && !keepSlot();
        if (slotFree && caps_.sc.size() + caps_.rc.size() < plan(cursor.column, cursor.row).bytes) {
            for (auto mark = marks_.rbegin(); mark != marks_.rend(); ++mark) {
                if (mark->offset < restoredAt_ ||
                    (!restoreBringsAttr_ && !(attrKnown_ && mark->attr == attr_)))
                    continue;
                out.insert(mark->offset, caps_.sc);
                out += caps_.rc;
                restoredAt_ = out.size();
                slot_ = Slot{true, cursor.column, cursor.row, mark->attr};
                if (restoreBringsAttr_) {
                    attr_ = mark->attr;
                    attrKnown_ = true;
                }
                placeKnown_ = true;
                column_ = cursor.column;
                row_ = cursor.row;
                return;
            }
        }
        moveTo(cursor.column, cursor.row, out, nullptr);
    }
}

bool FrameWriter::keepSlot() const {
    return usedSlot_ || usedSlotBefore_ || slotFresh_ || placeToSave() != nullptr;
}

const FrameWriter::Jump *FrameWriter::placeToSave() const {
    // The slot was of use in this frame or the one before, or was saved in the one before
    // for this one: it stays.
    if (usedSlot_ || usedSlotBefore_ || slotFresh_ || caps_.sc.empty() || caps_.rc.empty())
        return nullptr;
    // Otherwise the last place jumped to, preferably one the frame before jumped to as well,
    // if the jump took an attribute change too: next time a restore may bring both.
    const Jump *last = nullptr;
    for (auto j = jumps_.rbegin(); j != jumps_.rend() && j->offset >= restoredAt_; ++j) {
        if (j->bytes < kSaveWorth)
            continue;
        if (!last)
            last = &*j;
        for (const auto &[column, row] : jumpsBefore_)
            if (j->column == column && j->row == row)
                return &*j;
    }
    return last;
}

void FrameWriter::saveForNextFrame(std::string &out) {
    const Jump *j = placeToSave();
    slotFresh_ = j && !(slot_.known && slot_.column == j->column && slot_.row == j->row &&
                        slot_.attr == j->attr);
    if (slotFresh_) {
        out.insert(j->offset, caps_.sc);
        slot_ = Slot{true, j->column, j->row, j->attr};
    }
    usedSlotBefore_ = usedSlot_;
    jumpsBefore_.clear();
    for (const Jump &jump : jumps_)
        jumpsBefore_.emplace_back(jump.column, jump.row);
}

void FrameWriter::render(const CellGrid &shown, const CellGrid &next, const CursorRequest &cursor,
                         std::string &out) {
    marks_.clear();
    jumps_.clear();
    restoredAt_ = 0;
    usedSlot_ = false;
    const bool inside = cursor.column >= 0 && cursor.row >= 0 && cursor.column < next.width &&
                        cursor.row < next.height;
    targetColumn_ = cursor.visible && inside ? cursor.column : -1;
    targetRow_ = cursor.visible && inside ? cursor.row : -1;
    const bool whole = shown.width != next.width || shown.height != next.height ||
                       shown.cells.size() != next.cells.size();
    blankRow_.assign(static_cast<std::size_t>(next.width), PackedCell());
    before_.resize(static_cast<std::size_t>(next.height));
    unchanged_.assign(static_cast<std::size_t>(next.height), 0);
    for (std::int64_t y = 0; y < next.height; ++y)
        before_[static_cast<std::size_t>(y)] = whole ? blankRow_.data() : shown.row(y);
    if (whole) {
        // Clearing fills with the current background, so reset the attribute first.
        out += caps_.sgr0;
        attr_ = defaultAttr();
        attrKnown_ = true;
        out += caps_.clear;
        placeKnown_ = false;
        slot_ = Slot{};
        jumpsBefore_.clear();
    }
    noteTarget(out);
    if (!whole)
        applyMoves(shown, next, out);
    renderCells(shown, next, out);
    renderCursor(cursor, next.width, next.height, out);
    if (whole)
        jumps_.clear(); // a frame drawn whole says little of the next
    saveForNextFrame(out);
    marks_.clear();
    targetColumn_ = targetRow_ = -1;
}

} // namespace korvel
