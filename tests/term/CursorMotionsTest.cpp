/*
 * Runs a table of cursor moves through plan, which picks a motion, and emit, which turns it into
 * bytes, then checks both the exact bytes and the length that plan gave.
 */
#include "platform/term/CursorMotions.hpp"
#include "platform/term/TermInfo.hpp"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// The shortest motion each entry offers, from a known place and from an unknown one.
TEST(CursorMotions, TakeTheShortestTheEntryOffers) {
    struct Case {
        const char *term;
        bool known;
        std::int64_t fromColumn, fromRow, column, row;
        const char *bytes;
    };
    // Places count from 0, while the absolute motion counts from 1 with the row first: column 10,
    // row 20 gives 21;11.
    const Case cases[] = {
        {"xterm-256color", true, 5, 3, 0, 3, "\r"},
        {"xterm-256color", true, 5, 3, 2, 3, "\b\b\b"},
        {"xterm-256color", true, 5, 3, 30, 3, "\x1b[25C"},
        {"xterm-256color", true, 5, 3, 5, 1, "\x1b[2A"},
        {"xterm-256color", true, 5, 3, 5, 9, "\x1b[6B"}, // a line feed is no motion
        {"xterm-256color", true, 5, 3, 0, 4, "\x1b[1B\r"},
        {"xterm-256color", true, 5, 3, 1, 4, "\x1b[5;2H"},
        {"xterm-256color", true, 70, 3, 10, 20, "\x1b[21;11H"},
        {"xterm-256color", false, 5, 3, 5, 3, "\x1b[4;6H"},
        {"xterm-256color", false, 0, 0, 0, 0, "\x1b[H"},
        {"tmux-256color", true, 5, 3, 5, 2, "\x1bM"},
        {"linux", true, 5, 3, 6, 3, "\x1b[C"},
    };
    for (const Case &c : cases) {
        // Must come before loadTermCaps, which takes no terminal name and reads the entry loaded
        // here.
        loadTerminfo(c.term, 1);
        const CursorMotions motions(loadTermCaps());
        const auto m = motions.plan(c.known, c.fromColumn, c.fromRow, c.column, c.row);
        std::string out;
        motions.emit(m, c.fromColumn, c.fromRow, c.column, c.row, out);
        EXPECT_EQ(out, c.bytes) << c.term << " to " << c.column << "," << c.row;
        // As out starts empty, its size is the cost of this motion alone.
        EXPECT_EQ(m.bytes, out.size()) << c.term << " to " << c.column << "," << c.row;
    }
}

} // namespace
} // namespace korvel
