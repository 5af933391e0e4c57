// A tiny model of an xterm-like screen: enough of the motions, clear, SGR, cursor saving,
// the scroll region, scrolling and inserted and deleted lines, and text to replay what the
// frame writer sends and read back what the screen would show. Where terminfo leaves the
// result open (the cursor's place after setting the scroll region, the column after a line
// feed, which the driver may turn into a carriage return as well), the model takes it as
// unknown, and using it before an absolute motion is a fault.
#pragma once

#include "platform/image/Image.hpp"
#include "platform/term/TermCaps.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::test {

struct ModelPen {
    bool bold = false, dim = false, italic = false, underline = false, blink = false;
    bool reverse = false;
    int fg = -1, bg = -1; // -1: the default colour
    bool operator==(const ModelPen &) const = default;
};

struct ModelCell {
    std::u32string text = U" "; // base character and its marks
    ModelPen pen;
    bool wideTail = false;
};

class TermModel {
public:
    TermModel(std::int64_t width, std::int64_t height);

    // Feeds bytes; anything the model does not understand is recorded as a fault.
    void feed(std::string_view bytes);

    [[nodiscard]] const ModelCell &at(std::int64_t column, std::int64_t row) const;
    [[nodiscard]] const std::vector<std::string> &faults() const { return faults_; }
    [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }
    [[nodiscard]] std::int64_t column() const { return column_; }
    [[nodiscard]] std::int64_t row() const { return row_; }
    // Whether the scroll region is the whole screen, as a frame must leave it.
    [[nodiscard]] bool wholeRegion() const { return top_ == 0 && bottom_ == height_ - 1; }

private:
    void csi(std::string_view params, char final);
    void sgr(std::string_view params);
    void put(char32_t c);
    void clear();
    // Moves rows [top, bottom] up (n > 0) or down by |n|, filling the rows left with blanks.
    void scroll(std::int64_t top, std::int64_t bottom, std::int64_t n);
    // A line feed (direction 1) or a reverse index (-1): a move, or a scroll at the margin.
    void index(std::int64_t direction);
    // The cursor's place is needed: a fault when it is not known.
    bool placeNeeded(const char *what);
    // Moves to (column, row); a place off the screen is a fault (a real terminal would stop at
    // the edge and hide the writer's mistake).
    void moveTo(std::int64_t column, std::int64_t row);

    std::int64_t width_, height_;
    std::vector<ModelCell> cells_;
    std::int64_t column_ = 0, row_ = 0;
    bool columnKnown_ = true, rowKnown_ = true;
    std::int64_t top_ = 0, bottom_; // the scroll region
    bool pendingWrap_ = false;
    bool cursorVisible_ = true;
    ModelPen pen_;
    struct Saved {
        std::int64_t column = 0, row = 0;
        bool columnKnown = true, rowKnown = true;
        bool pendingWrap = false;
        ModelPen pen;
    };
    Saved saved_;      // what DECSC saved: place, wrap state and pen, as xterm does
    Saved savedPlace_; // what CSI s saved: the place only is restored
    std::vector<std::string> faults_;
};

// The pen a cell's attribute should leave on a 256-colour xterm, or, given the terminal's
// capabilities, in the colours that terminal has.
[[nodiscard]] ModelPen expectedPen(const TextAttr &attr, const TermCaps *caps = nullptr);

// Empty when the model shows the grid; otherwise a description of the first difference.
[[nodiscard]] std::string compareWithGrid(const TermModel &model, const CellGrid &grid,
                                          const TermCaps *caps = nullptr);

} // namespace korvel::test
