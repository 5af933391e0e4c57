/*
 * Plays the part of a terminal: it reads output bytes and keeps the cells, cursor, pen and scroll
 * region they would leave, so that a test can compare the screen with a CellGrid. feed splits the
 * bytes into control bytes, escapes and text, and passes them on to the handlers for motions,
 * colours and characters. What a terminal might treat in its own way, or output should not
 * contain, is recorded in faults_ and reading mostly goes on, so a matching screen alone does not
 * show that the output was right. Two flags track whether the cursor's column and row can be
 * relied on, and sequences that leave the place open clear them until an absolute motion sets them
 * again.
 */
#include "TermModel.hpp"

#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <string>

namespace korvel::test {

// The scroll region starts as the whole screen. Its margins are zero-based and inclusive, so a
// height of 24 gives a bottom margin of 23.
TermModel::TermModel(std::int64_t width, std::int64_t height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width * height)),
      bottom_(height - 1) {}

// Cells lie row after row: column 5 of row 2 on a screen 80 wide is index 165. Nothing is checked
// here, so the caller must stay within the screen.
const ModelCell &TermModel::at(std::int64_t column, std::int64_t row) const {
    return cells_[static_cast<std::size_t>(row * width_ + column)];
}

// The pen's bold, underline and other styles do not reach the blanks. Cursor, pen and scroll
// region stay as they are.
void TermModel::clear() {
    for (auto &c : cells_)
        c = ModelCell{U" ", ModelPen{.bg = pen_.bg}, false}; // the current background fills
}

// Takes zero-based coordinates. A target off the screen is a fault and leaves the cursor where it
// was instead of stopping it at the edge, though a pending wrap is gone either way. The callers
// look after the known flags.
void TermModel::moveTo(std::int64_t column, std::int64_t row) {
    pendingWrap_ = false;
    if (row < 0 || row >= height_ || column < 0 || column >= width_) {
        faults_.push_back("cursor moved off the screen");
        return;
    }
    column_ = column;
    row_ = row;
}

// Records the fault itself; on false the caller must give up, as there is no reliable cell to
// write to.
bool TermModel::placeNeeded(const char *what) {
    if (columnKnown_ && rowKnown_)
        return true;
    faults_.push_back(std::string(what) + " where the cursor's place is not known");
    return false;
}

// Moves the rows from top to bottom, both included, up for a positive n and down for a negative
// one. With rows 0 to 7 and n of 1, rows 1 to 7 land on 0 to 6 and row 7 is blanked.
void TermModel::scroll(std::int64_t top, std::int64_t bottom, std::int64_t n) {
    // A terminal with bce fills with the current background, one without it with the
    // default: only the default gives the same rows on both.
    if (pen_.bg != -1)
        faults_.push_back("rows scrolled in with a background colour set");
    const ModelCell blank{U" ", ModelPen{.bg = pen_.bg}, false};
    auto rowAt = [&](std::int64_t r) { return cells_.begin() + r * width_; };
    // A count beyond the region would copy from outside it. Scrolling 8 rows by 10 is cut to 8,
    // which copies nothing and blanks them all.
    const std::int64_t count = std::min(std::abs(n), bottom - top + 1);
    if (n > 0) {
        std::copy(rowAt(top + count), rowAt(bottom + 1), rowAt(top));
        std::fill(rowAt(bottom + 1 - count), rowAt(bottom + 1), blank);
    } else if (n < 0) {
        // Source and target overlap with the target further on, so the copy runs from the end;
        // from the front it would overwrite rows not yet read.
        std::copy_backward(rowAt(top), rowAt(bottom + 1 - count), rowAt(bottom + 1));
        std::fill(rowAt(top), rowAt(top + count), blank);
    }
}

// Steps one row down for 1 or up for -1, keeping the column. On the margin it is heading for, the
// region scrolls and the cursor stays.
void TermModel::index(std::int64_t direction) {
    if (!rowKnown_) {
        faults_.push_back("index where the cursor's row is not known");
        return;
    }
    pendingWrap_ = false;
    // Only the margin row itself scrolls. With a region of rows 0 to 7 on a screen of 10, a cursor
    // on row 8 moves to 9, and on row 9 it stays put without scrolling.
    if (row_ == (direction > 0 ? bottom_ : top_))
        scroll(top_, bottom_, direction);
    else if (direction > 0 ? row_ < height_ - 1 : row_ > 0)
        row_ += direction;
}

void TermModel::put(char32_t c) {
    if (!placeNeeded("text written"))
        return;
    int width = charColumns(c);
    if (width == 0) {
        // A mark joins the character before the cursor. After a write to column 4 the cursor is at
        // 5, so the base is one to the left; after a write to the last column the cursor has not
        // moved on and stands on the base itself.
        std::int64_t x = pendingWrap_ ? column_ : column_ - 1;
        if (x < 0) {
            faults_.push_back("combining mark at the start of a row");
            return;
        }
        ModelCell *cell = &cells_[static_cast<std::size_t>(row_ * width_ + x)];
        // The text of a wide character is kept in its first half, so a mark that meets the tail
        // goes one cell further left.
        if (cell->wideTail && x > 0)
            cell = &cells_[static_cast<std::size_t>(row_ * width_ + x - 1)];
        cell->text += c;
        return;
    }
    // A wide character does not fit in the last column: at column 79 of 80, 79 + 2 is over 80, so
    // it goes to the next row as a whole.
    if (pendingWrap_ || column_ + width > width_) {
        pendingWrap_ = false;
        column_ = 0;
        if (++row_ >= height_) {
            faults_.push_back("the screen scrolled");
            row_ = height_ - 1;
        }
    }
    auto &cell = cells_[static_cast<std::size_t>(row_ * width_ + column_)];
    cell = ModelCell{std::u32string(1, c), pen_, false};
    if (width == 2)
        cells_[static_cast<std::size_t>(row_ * width_ + column_ + 1)] = ModelCell{U"", pen_, true};
    column_ += width;
    // Filling the last column leaves the cursor there with the wrap pending. The next character
    // that takes up a column wraps, while a motion cancels it, so a full bottom row is no fault by
    // itself.
    if (column_ >= width_) {
        column_ = width_ - 1;
        pendingWrap_ = true;
    }
}

// Applies the parameters from left to right, so "0;1" resets the pen and then sets bold. Expects
// digits and semicolons alone.
void TermModel::sgr(std::string_view params) {
    std::vector<int> values;
    int current = 0;
    for (char c : params) {
        if (c == ';') {
            values.push_back(current);
            current = 0;
        } else {
            current = current * 10 + (c - '0');
        }
    }
    // The last number has no semicolon after it. This also turns an empty parameter string into a
    // single 0, the reset.
    values.push_back(current);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Colours are kept as palette numbers with -1 for the default: 31 gives 1, and the bright
        // 91 gives 9.
        int v = values[i];
        if (v == 0)
            pen_ = ModelPen{};
        else if (v == 1)
            pen_.bold = true;
        else if (v == 2)
            pen_.dim = true;
        else if (v == 3)
            pen_.italic = true;
        else if (v == 4)
            pen_.underline = true;
        else if (v == 5)
            pen_.blink = true;
        else if (v == 7)
            pen_.reverse = true;
        else if (v == 39)
            pen_.fg = -1;
        else if (v == 49)
            pen_.bg = -1;
        else if (v >= 30 && v <= 37)
            pen_.fg = v - 30;
        else if (v >= 40 && v <= 47)
            pen_.bg = v - 40;
        else if (v >= 90 && v <= 97)
            pen_.fg = v - 90 + 8;
        else if (v >= 100 && v <= 107)
            pen_.bg = v - 100 + 8;
        else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            (v == 38 ? pen_.fg : pen_.bg) = values[i + 2];
            // Steps over the 5 and the colour number, which would otherwise be read as codes of
            // their own, the 5 as blink.
            i += 2;
        } else
            faults_.push_back("unknown SGR " + std::to_string(v));
    }
}

void TermModel::csi(std::string_view params, char final) {
    const bool counted = params.find_first_not_of("0123456789") == std::string_view::npos;
    // A missing number counts as 1. Parameters with a semicolon or question mark also give 1, and
    // the branches that expect those read params themselves.
    const std::int64_t count = !counted || params.empty() ? 1 : std::stoll(std::string(params));
    std::size_t semi = params.find(';');
    auto first = [&](int fallback) {
        return semi == 0 || params.empty() ? fallback
                                           : std::stoi(std::string(params.substr(0, semi)));
    };
    auto second = [&](int fallback) {
        return semi == std::string_view::npos ? fallback
                                              : std::stoi(std::string(params.substr(semi + 1)));
    };
    if (final == 'H') {
        // The sequence is one-based with the row first: "3;5" moves to column 4, row 2.
        moveTo(second(1) - 1, first(1) - 1);
        columnKnown_ = rowKnown_ = true;
    } else if (final == 'A' || final == 'B' || final == 'C' || final == 'D') {
        if (pendingWrap_)
            faults_.push_back("relative motion from the right margin");
        // moveTo knows the edges of the screen but not the margins of a region, at which a
        // terminal would stop these motions.
        if ((final == 'A' || final == 'B') && !wholeRegion())
            faults_.push_back("vertical motion inside a scroll region");
        const std::int64_t dx = final == 'C' ? count : final == 'D' ? -count : 0;
        const std::int64_t dy = final == 'B' ? count : final == 'A' ? -count : 0;
        // Only the axis that moves has to be known, so going up is fine while the column is open.
        if ((dx != 0 && !columnKnown_) || (dy != 0 && !rowKnown_))
            faults_.push_back("relative motion from a place that is not known");
        moveTo(column_ + dx, row_ + dy);
    } else if (final == 'G') {
        moveTo(count - 1, row_);
        columnKnown_ = true;
    } else if (final == 'd') {
        moveTo(column_, count - 1);
        rowKnown_ = true;
    } else if (final == 'r') {
        // Without parameters the region becomes the whole screen again. "1;8" gives rows 0 to 7.
        const std::int64_t top = first(1) - 1, bottom = second(static_cast<int>(height_)) - 1;
        // A region needs at least two rows. A bad one is recorded and the old margins stay in
        // force.
        if (top < 0 || bottom >= height_ || top >= bottom) {
            faults_.push_back("bad scroll region " + std::string(params));
        } else {
            top_ = top;
            bottom_ = bottom;
        }
        // xterm homes the cursor; terminfo leaves its place undefined.
        columnKnown_ = rowKnown_ = false;
        pendingWrap_ = false;
    } else if (final == 'S' || final == 'T') {
        scroll(top_, bottom_, final == 'S' ? count : -count);
        columnKnown_ = rowKnown_ = false;
    } else if (final == 'L' || final == 'M') {
        if (!rowKnown_)
            faults_.push_back("lines inserted or deleted where the cursor's row is not known");
        else if (row_ >= top_ && row_ <= bottom_)
            scroll(row_, bottom_, final == 'M' ? count : -count);
        // xterm returns to the left margin; terminfo does not say.
        columnKnown_ = false;
        pendingWrap_ = false;
    } else if (final == 'J' && params == "2") {
        clear();
    } else if (final == 'J' && params.empty() && column_ == 0 && row_ == 0 && columnKnown_ &&
               rowKnown_) {
        clear(); // to the end of the screen, from its start

    } else if ((final == 's' || final == 'u') && params.empty()) {
        // SCOSC and SCORC, as a terminal that saves the place alone has them.
        if (final == 's') {
            // Kept apart from saved_, so this pair and ESC 7 with ESC 8 do not overwrite each
            // other's place.
            savedPlace_ = Saved{column_, row_, columnKnown_, rowKnown_, pendingWrap_, pen_};
        } else {
            column_ = savedPlace_.column;
            row_ = savedPlace_.row;
            columnKnown_ = savedPlace_.columnKnown;
            rowKnown_ = savedPlace_.rowKnown;
            pendingWrap_ = savedPlace_.pendingWrap;
        }
    } else if (final == 'm') {
        sgr(params);
    } else if (final == 'l' && params == "?25") {
        cursorVisible_ = false;
    } else if (final == 'h' && params == "?25") {
        cursorVisible_ = true;
    } else if (((final == 'l' || final == 'h') && (params == "?12" || params == "34")) ||
               (final == 'c' && (params == "?0" || params == "?1"))) {
        // cursor blinking and shape: not modelled
    } else {
        faults_.push_back("unknown CSI " + std::string(params) + final);
    }
}

// Cursor, pen and region carry over from call to call, but a sequence cut off at the end does not,
// so each call must be given whole sequences and whole characters.
void TermModel::feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b) {
            if (bytes.substr(i, 3) == "\x1b(B") {
                i += 3;
                continue;
            }
            if (bytes.substr(i, 2) == "\x1b"
                                      "7") {
                // The known flags are saved too, so restoring a place that was uncertain does not
                // make it certain.
                saved_ = Saved{column_, row_, columnKnown_, rowKnown_, pendingWrap_, pen_};
                i += 2;
                continue;
            }
            if (bytes.substr(i, 2) == "\x1b"
                                      "8") {
                column_ = saved_.column;
                row_ = saved_.row;
                columnKnown_ = saved_.columnKnown;
                rowKnown_ = saved_.rowKnown;
                pendingWrap_ = saved_.pendingWrap;
                pen_ = saved_.pen;
                i += 2;
                continue;
            }
            if (bytes.substr(i, 2) == "\x1bM") { // reverse index: up, scrolling at the top
                index(-1);
                i += 2;
                continue;
            }
            if (bytes.substr(i, 2) != "\x1b[") {
                faults_.push_back("unknown escape");
                // Skips the ESC alone; the bytes after it are then read as ordinary input.
                ++i;
                continue;
            }
            // Starts beyond the bracket, which lies in the range of final bytes itself and would
            // end the sequence at once.
            std::size_t j = i + 2;
            while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e))
                ++j;
            if (j >= bytes.size()) {
                faults_.push_back("unterminated CSI");
                return;
            }
            csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
            i = j + 1;
            continue;
        }
        if (b == 0x08) { // backspace
            if (pendingWrap_ || column_ == 0 || !columnKnown_)
                faults_.push_back("backspace from the margin");
            moveTo(column_ - 1, row_);
            ++i;
            continue;
        }
        if (b == 0x0d) {
            moveTo(0, row_);
            // A carriage return settles the column even when it was unknown, but says nothing
            // about the row.
            columnKnown_ = true;
            ++i;
            continue;
        }
        if (b == 0x0a) {
            index(1);
            columnKnown_ = false; // the driver may return the carriage too
            ++i;
            continue;
        }
        if (b == 0x0f) { // shift in: the default character set, as it stays
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7f) {
            faults_.push_back("control byte " + std::to_string(b) + " in text");
            ++i;
            continue;
        }
        auto [c, length] = utf8DecodeAt(bytes, i);
        if (utf8CharLength(bytes.substr(i)) == 0)
            faults_.push_back("malformed UTF-8 in text");
        if (c >= 0x80 && c <= 0x9f)
            faults_.push_back("C1 control in text");
        put(c);
        i += length;
    }
}

// Gives the pen that sgr should have arrived at for this attribute. With caps, colours go through
// colourNumber, as a terminal with fewer colours is sent a near match; without it the colour's own
// value is expected.
ModelPen expectedPen(const TextAttr &attr, const TermCaps *caps) {
    ModelPen pen;
    pen.bold = (attr.style & kBold) != 0;
    pen.dim = (attr.style & kDim) != 0;
    pen.italic = (attr.style & kItalic) != 0;
    pen.underline = (attr.style & kUnderline) != 0;
    pen.blink = (attr.style & kBlink) != 0;
    // The model has one flag for both, so reverse video and standout look the same to it.
    pen.reverse = (attr.style & (kReverseVideo | kStandout)) != 0;
    auto colour = [caps](const std::optional<CellColor> &c) {
        return !c ? -1 : caps ? caps->colourNumber(*c) : c->value;
    };
    pen.fg = colour(attr.fg);
    pen.bg = colour(attr.bg);
    return pen;
}

// Returns an empty string when all cells agree, else the first difference, going row by row. The
// model must be at least as large as the grid, and its faults are not looked at here.
std::string compareWithGrid(const TermModel &model, const CellGrid &grid, const TermCaps *caps) {
    for (std::int64_t y = 0; y < grid.height; ++y)
        for (std::int64_t x = 0; x < grid.width; ++x) {
            const ScreenCell &want = grid.at(x, y);
            const ModelCell &got = model.at(x, y);
            std::string where = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
            if (want.width == 0) {
                if (!got.wideTail)
                    return where + ": expected the second half of a wide character";
                continue;
            }
            std::u32string text(1, want.ch);
            // Zero marks an unused slot. The rest follow the base character in order, the way put
            // appends them to a cell.
            for (char32_t m : want.marks)
                if (m != 0)
                    text += m;
            if (got.wideTail || got.text != text)
                return where + ": wrong character";
            if (!(got.pen == expectedPen(want.attr, caps)))
                return where + ": wrong attribute";
        }
    return {};
}

} // namespace korvel::test
