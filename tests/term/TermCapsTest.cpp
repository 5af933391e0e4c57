/*
 * Checks how palette colours map to terminals with fewer colours, and which escape strings a
 * terminfo entry leads to. loadTermCaps takes no name and works from the entry loaded last, so
 * each load comes directly before it.
 */
#include "platform/term/TermCaps.hpp"
#include "platform/term/TermInfo.hpp"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(TermCaps, PaletteColoursFallBackToTheNearestTheTerminalHas) {
    struct Case {
        CellColor colour;
        int with256, with16, with8;
    };
    // With 8 colours the bright half is gone, so 9 becomes 1, 15 becomes 7 and 8 becomes 0.
    const Case cases[] = {
        {CellColor::named(NamedColor::BrightRed), 9, 9, 1},
        {CellColor::palette(196), 196, 9, 1},  // pure red
        {CellColor::palette(21), 21, 4, 4},    // pure blue
        {CellColor::palette(232), 232, 0, 0},  // darkest grey
        {CellColor::palette(231), 231, 15, 7}, // white
        {CellColor::palette(244), 244, 8, 0},  // middle grey
    };
    TermCaps caps;
    for (const auto &c : cases) {
        caps.colors = 256;
        EXPECT_EQ(caps.colourNumber(c.colour), c.with256) << int(c.colour.value);
        caps.colors = 16;
        EXPECT_EQ(caps.colourNumber(c.colour), c.with16) << int(c.colour.value);
        caps.colors = 8;
        EXPECT_EQ(caps.colourNumber(c.colour), c.with8) << int(c.colour.value);
        caps.colors = 0;
        EXPECT_EQ(caps.colourNumber(c.colour), -1);
    }
}

TEST(TermCaps, ColoursAreSentAsTheEntryDescribesThem) {
    loadTerminfo("xterm-256color", 1);
    TermCaps xterm = loadTermCaps();
    EXPECT_EQ(xterm.foreground[196], "\x1b[38;5;196m");
    EXPECT_EQ(xterm.background[1], "\x1b[41m");
    // moveTo takes the column first and counts from 0, while the sequence has the row first and
    // counts from 1.
    EXPECT_EQ(xterm.moveTo(4, 2), "\x1b[3;5H");
    loadTerminfo("linux", 1);
    TermCaps console = loadTermCaps();
    EXPECT_EQ(console.foreground[196], "\x1b[31m");
    EXPECT_EQ(console.foreground[9], "\x1b[31m");
}

} // namespace
} // namespace korvel
