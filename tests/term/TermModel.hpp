// A tiny model of an xterm-like screen: enough of the motions, clear, SGR, cursor saving and
// text to replay what the frame writer sends and read back what the screen would show.
#pragma once

#include "platform/image/Image.hpp"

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

private:
    void csi(std::string_view params, char final);
    void sgr(std::string_view params);
    void put(char32_t c);
    void clear();
    // Moves to (column, row); a place off the screen is a fault (a real terminal would stop at
    // the edge and hide the writer's mistake).
    void moveTo(std::int64_t column, std::int64_t row);

    std::int64_t width_, height_;
    std::vector<ModelCell> cells_;
    std::int64_t column_ = 0, row_ = 0;
    bool pendingWrap_ = false;
    bool cursorVisible_ = true;
    ModelPen pen_;
    struct Saved {
        std::int64_t column = 0, row = 0;
        bool pendingWrap = false;
        ModelPen pen;
    };
    Saved saved_; // what DECSC saved: place, wrap state and pen, as xterm does
    std::vector<std::string> faults_;
};

// The pen a cell's attribute should leave on a 256-colour xterm.
[[nodiscard]] ModelPen expectedPen(const TextAttr &attr);

// Empty when the model shows the grid; otherwise a description of the first difference.
[[nodiscard]] std::string compareWithGrid(const TermModel &model, const CellGrid &grid);

} // namespace korvel::test
