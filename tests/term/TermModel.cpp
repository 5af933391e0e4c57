/*
 * Replays terminal output into a grid of cells and compares it with the grid that was meant to be
 * shown. feed splits the bytes into text, controls and escape sequences; csi carries out the
 * sequences and hands pen changes to sgr, while put writes text at the cursor. They share the
 * cursor, the pending wrap and the pen, so bytes must come in the order they were sent. Mistakes
 * are collected as faults, which a caller has to check apart from the comparison.
 */
#include "TermModel.hpp"

#include <string>

namespace korvel::test {

TermModel::TermModel(std::int64_t width, std::int64_t height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width * height)) {}

// Cells lie row by row, so column 3 of row 2 on a screen 80 wide is cell 163. The position is not
// checked here; callers have to stay on the screen.
const ModelCell &TermModel::at(std::int64_t column, std::int64_t row) const {
    return cells_[static_cast<std::size_t>(row * width_ + column)];
}

void TermModel::clear() {
    // The cursor stays where it is. Just the background is taken from the pen, so bold or
    // underline does not carry over into the blanks.
    for (auto &c : cells_)
        c = ModelCell{U" ", ModelPen{.bg = pen_.bg}, false}; // the current background fills
}

void TermModel::moveTo(std::int64_t column, std::int64_t row) {
    // Dropped before the range check, so a refused move ends the pending wrap too, although the
    // cursor keeps its place.
    pendingWrap_ = false;
    if (row < 0 || row >= height_ || column < 0 || column >= width_) {
        faults_.push_back("cursor moved off the screen");
        return;
    }
    column_ = column;
    row_ = row;
}

void TermModel::put(char32_t c) {
    int width = charColumns(c);
    if (width == 0) {
        // A combining mark belongs to the character written last. With a wrap pending the cursor
        // still stands on that character, otherwise it is one column past it.
        std::int64_t x = pendingWrap_ ? column_ : column_ - 1;
        if (x < 0) {
            faults_.push_back("combining mark at the start of a row");
            return;
        }
        ModelCell *cell = &cells_[static_cast<std::size_t>(row_ * width_ + x)];
        // The second half of a wide character holds no text of its own, so the mark goes to the
        // base cell on its left.
        if (cell->wideTail && x > 0)
            cell = &cells_[static_cast<std::size_t>(row_ * width_ + x - 1)];
        cell->text += c;
        return;
    }
    // A wide character wraps early when one column is left: at width 80, 79 + 2 is more than 80.
    if (pendingWrap_ || column_ + width > width_) {
        pendingWrap_ = false;
        column_ = 0;
        // The rows are not shifted on a scroll. The fault records it, and writing goes on in the
        // last row.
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
    // Filling the last column leaves the cursor on it, and the wrap waits for the next character.
    // The bottom right cell can thus be written without a scroll.
    if (column_ >= width_) {
        column_ = width_ - 1;
        pendingWrap_ = true;
    }
}

// Collects the numbers first, because a 256-colour change spans three of them: 38;5;196 sets the
// foreground to 196. Expects digits and semicolons only.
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
    // The last number has no semicolon behind it. With empty params this adds the 0 that resets
    // the pen.
    values.push_back(current);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Bright colours take the palette numbers from 8 up, so 91 gives 91 - 90 + 8 = 9 and
        // compares equal to 38;5;9. After an unknown number the rest still apply.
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
            // Steps over the 5 and the colour number, which would otherwise be taken as blink and
            // one more attribute.
            i += 2;
        } else
            faults_.push_back("unknown SGR " + std::to_string(v));
    }
}

void TermModel::csi(std::string_view params, char final) {
    // Also true for empty params, hence the separate test for them: ESC [C moves by 1 and ESC [12C
    // by 12. With 3;5 or ?25 the count stays 1 and goes unused by the branches that read params
    // themselves.
    const bool counted = params.find_first_not_of("0123456789") == std::string_view::npos;
    const std::int64_t count = !counted || params.empty() ? 1 : std::stoll(std::string(params));
    if (final == 'H') {
        // The row comes first and both count from 1, so 3;5 means row 2 and column 4 from zero.
        // Without a semicolon the whole text is the row and the column is 1.
        std::size_t semi = params.find(';');
        int row = params.empty() ? 1 : std::stoi(std::string(params.substr(0, semi)));
        int column =
            semi == std::string_view::npos ? 1 : std::stoi(std::string(params.substr(semi + 1)));
        moveTo(column - 1, row - 1);
    } else if (final == 'A' || final == 'B' || final == 'C' || final == 'D') {
        // The cursor then still stands on the last column, so a writer that counts it as one
        // further would end up a column off. The motion is carried out all the same.
        if (pendingWrap_)
            faults_.push_back("relative motion from the right margin");
        const std::int64_t dx = final == 'C' ? count : final == 'D' ? -count : 0;
        const std::int64_t dy = final == 'B' ? count : final == 'A' ? -count : 0;
        moveTo(column_ + dx, row_ + dy);
    } else if (final == 'G') {
        moveTo(count - 1, row_);
    } else if (final == 'd') {
        moveTo(column_, count - 1);
    } else if (final == 'J' && params == "2") {
        clear();
    } else if (final == 'J' && params.empty() && column_ == 0 && row_ == 0) {
        clear(); // to the end of the screen, from its start

    } else if (final == 'm') {
        sgr(params);
    } else if (final == 'l' && params == "?25") {
        cursorVisible_ = false;
    } else if (final == 'h' && params == "?25") {
        cursorVisible_ = true;
    } else if ((final == 'l' || final == 'h') && (params == "?12" || params == "34")) {
        // cursor blinking: not modelled
    } else {
        faults_.push_back("unknown CSI " + std::string(params) + final);
    }
}

void TermModel::feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b) {
            // Selects the ASCII character set, which changes nothing in the model.
            if (bytes.substr(i, 3) == "\x1b(B") {
                i += 3;
                continue;
            }
            if (bytes.substr(i, 2) == "\x1b"
                                      "7") {
                saved_ = Saved{column_, row_, pendingWrap_, pen_};
                i += 2;
                continue;
            }
            if (bytes.substr(i, 2) == "\x1b"
                                      "8") {
                // Set directly, because moveTo would drop the pending wrap that was saved. Without
                // an earlier save this goes to the top left with the default pen.
                column_ = saved_.column;
                row_ = saved_.row;
                pendingWrap_ = saved_.pendingWrap;
                pen_ = saved_.pen;
                i += 2;
                continue;
            }
            if (bytes.substr(i, 2) == "\x1bM") { // reverse index: up, scrolling at the top
                // From row 0 this records two faults, the scroll and then the refusal of row -1.
                if (row_ == 0)
                    faults_.push_back("the screen scrolled");
                moveTo(column_, row_ - 1);
                i += 2;
                continue;
            }
            if (bytes.substr(i, 2) != "\x1b[") {
                faults_.push_back("unknown escape");
                ++i;
                continue;
            }
            std::size_t j = i + 2;
            // Parameters run up to the first byte from 0x40 to 0x7e, which is the final one: ESC
            // [3;5H gives 3;5 and H.
            while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e))
                ++j;
            // Nothing is kept for a later call, so a sequence has to arrive whole within one feed.
            if (j >= bytes.size()) {
                faults_.push_back("unterminated CSI");
                return;
            }
            csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
            i = j + 1;
            continue;
        }
        if (b == 0x08) { // backspace
            if (pendingWrap_ || column_ == 0)
                faults_.push_back("backspace from the margin");
            moveTo(column_ - 1, row_);
            ++i;
            continue;
        }
        if (b == 0x0d) {
            moveTo(0, row_);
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
        // The lead byte gives the length, and the mask keeps its payload bits: 0xe2 means three
        // bytes and leaves 2, which 0x82 and 0xac turn into 0x20ac. Expects valid UTF-8.
        std::size_t length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0xff >> (length + 1));
        for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3f);
        if (c >= 0x80 && c <= 0x9f)
            faults_.push_back("C1 control in text");
        put(c);
        i += length;
    }
}

ModelPen expectedPen(const TextAttr &attr) {
    ModelPen pen;
    pen.bold = (attr.style & kBold) != 0;
    pen.dim = (attr.style & kDim) != 0;
    pen.italic = (attr.style & kItalic) != 0;
    pen.underline = (attr.style & kUnderline) != 0;
    pen.blink = (attr.style & kBlink) != 0;
    // Standout and reverse video end in the same pen, since xterm shows both with SGR 7.
    pen.reverse = (attr.style & (kReverseVideo | kStandout)) != 0;
    pen.fg = attr.fg ? attr.fg->value : -1;
    pen.bg = attr.bg ? attr.bg->value : -1;
    return pen;
}

// Scans row by row and stops at the first difference. The model has to be at least as large as the
// grid; the cursor and the faults are not compared.
std::string compareWithGrid(const TermModel &model, const CellGrid &grid) {
    for (std::int64_t y = 0; y < grid.height; ++y)
        for (std::int64_t x = 0; x < grid.width; ++x) {
            const ScreenCell &want = grid.at(x, y);
            const ModelCell &got = model.at(x, y);
            std::string where = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
            // Width 0 marks the second half of a wide character. Its text and pen are not
            // compared, as the base cell stands for both.
            if (want.width == 0) {
                if (!got.wideTail)
                    return where + ": expected the second half of a wide character";
                continue;
            }
            // Zeros in marks are unused places and are left out, so the text matches what put
            // gathered in the cell.
            std::u32string text(1, want.ch);
            for (char32_t m : want.marks)
                if (m != 0)
                    text += m;
            if (got.wideTail || got.text != text)
                return where + ": wrong character";
            if (!(got.pen == expectedPen(want.attr)))
                return where + ": wrong attribute";
        }
    return {};
}

} // namespace korvel::test
