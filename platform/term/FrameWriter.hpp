// Turns the difference between two cell grids into the bytes that update a terminal.
#pragma once

#include "platform/image/Image.hpp"
#include "platform/term/CursorMotions.hpp"
#include "platform/term/RowMoves.hpp"
#include "platform/term/TermCaps.hpp"

#include <array>
#include <cstdint>
#include <string>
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
    // the cursor as asked. Rows that moved as a block are moved by the terminal where that
    // is shorter than drawing them. When `shown` has another size than `next`, the screen's
    // contents are taken as unknown: it is cleared and drawn whole.
    void render(const CellGrid &shown, const CellGrid &next, const CursorRequest &cursor,
                std::string &out);

    // Appends what shows or hides the cursor and moves it, when that changes anything.
    void renderCursor(const CursorRequest &cursor, std::int64_t width, std::int64_t height,
                      std::string &out);

    // Forgets what the terminal shows (after something else wrote to it).
    void forget();

private:
    using Motion = CursorMotions::Motion;
    // Where the terminal's cursor stood, with which attribute, at a place in the output.
    struct Mark {
        std::size_t offset;
        TextAttr attr;
    };
    // Bytes of a capability sequence, counted or appended (`out` null: counted only).
    struct Sink;
    // A change of attribute: a reset or not, the styles to add, op, then either colour.
    struct AttrStep {
        bool reset;
        bool op;
        TextStyle styles;
        bool fg, bg;
        std::size_t bytes;
    };

    // A place the cursor jumped to in this frame, and the output just before the cell's
    // character there, with the attribute then in force.
    struct Jump {
        std::size_t offset;
        std::int64_t column, row;
        TextAttr attr;
        std::int64_t bytes; // of the motion and the attribute change
    };
    // What the terminal's save slot holds, as this writer last set it.
    struct Slot {
        bool known = false;
        std::int64_t column = 0, row = 0;
        TextAttr attr;
    };

    // The shortest bytes that take the cursor from where it is to (column, row).
    [[nodiscard]] Motion plan(std::int64_t column, std::int64_t row) const;
    void emit(const Motion &m, std::int64_t column, std::int64_t row, std::string &out) const;
    // Takes the cursor to (column, row), where a cell in `next` is to be written (null: none),
    // by a motion or by restoring the saved place; false when it stood there already.
    bool moveTo(std::int64_t column, std::int64_t row, std::string &out, const TextAttr *next);
    bool arrive(std::int64_t column, std::int64_t row, const std::string &out);
    [[nodiscard]] bool slotUsable() const;
    bool bridgeGap(const PackedCell *row, std::int64_t x, std::int64_t y, std::string &out);
    void setAttr(const TextAttr &attr, std::string &out);
    // The shortest way from the attribute `from` (null: not known) to `attr`, weighed by
    // lengths alone; appendAttr then writes it.
    [[nodiscard]] AttrStep attrStep(const TextAttr *from, const TextAttr &attr) const;
    void appendAttr(const AttrStep &step, const TextAttr &attr, std::string &out) const;
    // Writes a cell of `grid` (which holds its marks); `jumped`: reached by a motion.
    void putCell(const PackedCell &cell, const CellGrid &grid, std::string &out, bool jumped);
    // The bytes of a move of rows through the scroll region or through deleted and inserted
    // lines, whichever is shorter; -1 when the terminal has neither.
    std::int64_t moveRows(const RowMove &move, std::int64_t height, std::string *out) const;
    void applyMoves(const CellGrid &shown, const CellGrid &next, std::string &out);
    void renderCells(const CellGrid &shown, const CellGrid &next, std::string &out);
    void noteTarget(const std::string &out);
    void returnToTarget(const CursorRequest &cursor, std::string &out);
    // Whether the save slot is worth more kept for the next frame than used for the way back.
    [[nodiscard]] bool keepSlot() const;
    // The place to save for the next frame, if any.
    [[nodiscard]] const Jump *placeToSave() const;
    // Saves, where it is likely to serve the next frame, a place this frame jumped to.
    void saveForNextFrame(std::string &out);

    TermCaps caps_;
    CursorMotions motions_;
    ParamCap csr_, indn_, rin_, il_, dl_;

    // DECSC and DECRC: the restore brings back the attribute saved with the place.
    bool restoreBringsAttr_;
    // The bytes of each set of styles (TextStyle bits), sent one capability each.
    std::array<std::size_t, 128> styleBytes_{};

    bool cursorVisible_ = true;
    bool placeKnown_ = false;
    std::int64_t column_ = 0;
    std::int64_t row_ = 0;
    TextAttr attr_;
    bool attrKnown_ = false;

    // Within one render: what each row of the screen shows once rows have moved (a row of
    // `shown`, or a blank row) and whether that is the frame's row already, the cursor's final
    // place, and the points of the output where
    // the cursor stood there, so that a save there and a restore at the end can replace a
    // longer motion back.
    std::vector<const PackedCell *> before_;
    std::vector<std::uint8_t> unchanged_; // rows that already show what the frame holds
    std::vector<PackedCell> blankRow_;
    std::int64_t targetColumn_ = -1;
    std::int64_t targetRow_ = -1;
    std::vector<Mark> marks_;

    // The save slot across frames: what it holds; the jumps of this frame and the places of
    // those of the frame before; the end of this frame's last restore in the output (a save
    // may only go after it); whether this frame and the one before used the slot to reach a
    // cell, and whether the frame before saved it for this one.
    Slot slot_;
    std::vector<Jump> jumps_;
    std::vector<std::pair<std::int64_t, std::int64_t>> jumpsBefore_;
    std::size_t restoredAt_ = 0;
    std::size_t jumpFrom_ = 0; // the output before the current cell's motion
    bool usedSlot_ = false, usedSlotBefore_ = false, slotFresh_ = false;
};

} // namespace korvel
