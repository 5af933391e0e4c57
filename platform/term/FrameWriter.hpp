// Turns the difference between two cell grids into the bytes that update a terminal.
#pragma once

#include "platform/image/Image.hpp"
#include "platform/term/TermCaps.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvel {

struct CursorRequest {
    bool visible = false;
    std::int64_t column = 0;
    std::int64_t row = 0;
};

// Writes frames for one terminal and remembers what that terminal shows besides the cells:
// the cursor's place and visibility and the current attribute.
class FrameWriter {
public:
    explicit FrameWriter(TermCaps caps);

    // Appends the bytes that turn a screen showing `shown` into one showing `next`, with
    // the cursor as asked. When `shown` has another size than `next`, the screen's contents
    // are taken as unknown: it is cleared and drawn whole.
    void render(const CellGrid &shown, const CellGrid &next, const CursorRequest &cursor,
                std::string &out);

    // Appends what shows or hides the cursor and moves it, when that changes anything.
    void renderCursor(const CursorRequest &cursor, std::int64_t width, std::int64_t height,
                      std::string &out);

    // Forgets what the terminal shows (after something else wrote to it).
    void forget();

    [[nodiscard]] const TermCaps &caps() const { return caps_; }

private:
    // Where the terminal's cursor stood, with which attribute, at a place in the output.
    struct Mark {
        std::size_t offset;
        TextAttr attr;
    };

    void moveTo(std::int64_t column, std::int64_t row, std::string &out);
    // The shortest bytes that take the cursor from where it is to (column, row).
    const std::string &motion(std::int64_t column, std::int64_t row);
    const std::string &expanded(int cap, std::int64_t value);
    bool bridgeGap(const CellGrid &next, std::int64_t x, std::int64_t y, std::string &out);
    void setAttr(const TextAttr &attr, std::string &out);
    void putCell(const ScreenCell &cell, std::string &out);
    void renderCells(const CellGrid &shown, const CellGrid &next, std::string &out);
    void noteTarget(const std::string &out);
    void returnToTarget(const CursorRequest &cursor, std::string &out);

    TermCaps caps_;
    bool cursorVisible_ = true;
    bool placeKnown_ = false;
    std::int64_t column_ = 0;
    std::int64_t row_ = 0;
    TextAttr attr_;
    bool attrKnown_ = false;

    // Within one render: the cursor's final place, and the points of the output where the
    // cursor stood there, so that a save there and a restore at the end can replace a
    // longer motion back.
    std::int64_t targetColumn_ = -1;
    std::int64_t targetRow_ = -1;
    std::vector<Mark> marks_;
    std::string motion_, candidate_, attrBytes_;
    std::unordered_map<std::int64_t, std::string> expansions_; // parameterised capabilities
};

} // namespace korvel
