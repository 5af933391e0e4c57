#include "platform/term/TermCaps.hpp"
#include "platform/term/CursorMotions.hpp"
#include "platform/term/TermInfo.hpp"

#include <gtest/gtest.h>

#include <curses.h>
#include <term.h>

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
    // From a place not known, the motion to a cell is cup with its row and column.
    const CursorMotions motions(xterm);
    std::string motion;
    motions.emit(motions.plan(false, 0, 0, 4, 2), 0, 0, 4, 2, motion);
    EXPECT_EQ(motion, "\x1b[3;5H");
    loadTerminfo("linux", 1);
    TermCaps console = loadTermCaps();
    EXPECT_EQ(console.foreground[196], "\x1b[31m");
    EXPECT_EQ(console.foreground[9], "\x1b[31m");
}

// A delay for a serial line is no text to send: it would show on the screen.
TEST(TermCaps, DelaysAreLeftOut) {
    loadTerminfo("vt100", 1);
    EXPECT_EQ(terminfoString("clear"), "\x1b[H\x1b[J");      // "$<50>" after it
    EXPECT_EQ(terminfoString("cup"), "\x1b[%i%p1%d;%p2%dH"); // "$<5>"
    EXPECT_EQ(terminfoString("cuf1"), "\x1b[C");             // "$<2>"
    TermCaps caps = loadTermCaps();
    EXPECT_EQ(caps.sgr0.find("$<"), std::string::npos) << caps.sgr0;
}

// Read once, a parameterised capability gives what the terminfo library would expand it to,
// whatever its shape: numbers after %i, padded numbers, parameters in another order, binary
// characters.
TEST(TermCaps, ParameterisedCapabilitiesExpandAsTheLibraryDoes) {
    struct Case {
        const char *cap;
        int params;
    };
    const Case cases[] = {
        {"\x1b[%i%p1%d;%p2%dH", 2},         // xterm's cup
        {"\x1b[%i%p1%d;%p2%dr", 2},         // csr
        {"\x1b[%p1%dS", 1},                 // indn
        {"\x1b&a%p2%dc%p1%dY", 2},          // column first
        {"\x1b[%p1%03dG", 1},               // zero-padded
        {"\x1bY%p1%' '%+%c%p2%' '%+%c", 2}, // one character per number
        {"\x1b[%?%p1%{9}%>%t%p1%d%e0%p1%d%;C", 1},
    };
    const int values[][2] = {{0, 0}, {1, 2}, {9, 10}, {23, 79}, {59, 199}, {99, 100}, {7, 54}};
    for (const Case &c : cases) {
        ParamCap cap(c.cap, c.params);
        for (const auto &v : values) {
            const char *expanded = tiparm(c.cap, v[0], v[1]);
            ASSERT_NE(expanded, nullptr);
            std::string mine = "before";
            cap.append(mine, v[0], v[1]);
            EXPECT_EQ(mine, "before" + std::string(expanded)) << c.cap << " " << v[0];
            EXPECT_EQ(cap.size(v[0], v[1]), std::string(expanded).size()) << c.cap;
        }
    }
    ParamCap absent("", 1);
    std::string out;
    absent.append(out, 5);
    EXPECT_FALSE(absent.present());
    EXPECT_EQ(out, "");
    EXPECT_EQ(absent.size(5), 0u);
}

} // namespace
} // namespace korvel
