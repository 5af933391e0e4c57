// Composition of the frame, checked on the rasterised screen of 100 x 40 cells.
#include "app/Screen.hpp"

#include "src/TermDraw.hpp"
#include "src/Widget.hpp"
#include "tests/app/AppTestUtil.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

constexpr std::int64_t kWidth = 100;
constexpr std::int64_t kHeight = 40;
// The last two rows of the screen are reserved: with 40 rows the status line is row 38 and the
// bottom line row 39.
constexpr std::int64_t kStatusRow = kHeight - 2;
constexpr std::int64_t kBottomRow = kHeight - 1;

// Goes through both composition and rasterising, so the tests see the layers as merged on the
// screen and not one image at a time.
CellGrid screenOf(const EditorState &s) {
    return rasterise(composeFrame(s), kWidth, kHeight);
}

std::string rowText(const CellGrid &g, std::int64_t row) {
    std::string out;
    for (std::int64_t column = 0; column < g.width; ++column) {
        const ScreenCell &c = g.at(column, row);
        // Cells of width 0 are left out, so the text can have fewer characters than the grid has
        // columns.
        if (c.width == 0)
            continue;
        // Marks belonging to the cell follow its character, and zero entries are unused slots.
        utf8Append(out, c.ch);
        for (char32_t mark : c.marks)
            if (mark)
                utf8Append(out, mark);
    }
    // Trailing blanks are removed, so an expected row doesn't show whether it was filled. On a
    // blank row the search gives npos, and adding 1 wraps to 0, which yields an empty string.
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

std::vector<std::string> rows(const CellGrid &g, std::int64_t from, std::int64_t count) {
    std::vector<std::string> out;
    for (std::int64_t row = from; row < from + count; ++row)
        out.push_back(rowText(g, row));
    return out;
}

// The newline goes before each line except the first, so there is no final one: 11 lines, a to k,
// contain 10 newlines. The letters run out after 26 lines.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(i ? "\n" : "") + char('a' + i);
    return text;
}

TEST(Screen, LineNumberColumnWidthFollowsTheNewlineCount) {
    struct Case {
        const char *name;
        std::string text;
        std::int64_t width;
        std::vector<std::string> top;
    };
    // The width is the number of digits in the newline count plus one blank. Ten newlines need two
    // digits and give 3. Nine newlines make ten lines but still give 2, so the number 10 takes up
    // the blank as well.
    const Case cases[] = {
        {"one digit", "|ab\ncd", 2, {"1 ab", "2 cd", ""}},
        {"a final newline adds an empty numbered line", "|a\n", 2, {"1 a", "2", ""}},
        {"the empty text", "|", 2, {"1", ""}},
        {"two digits, right-aligned", "|" + numberedLines(11), 3, {" 1 a", " 2 b"}},
        {"nine newlines: line 10 fills the gap", "|" + std::string(9, '\n'), 2, {"1", "2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EditorState s = stateWith(c.text);
        EXPECT_EQ(numberColumnWidth(s), c.width);
        EXPECT_EQ(rows(screenOf(s), 0, static_cast<std::int64_t>(c.top.size())), c.top);
    }
    const CellGrid eleven = screenOf(stateWith("|" + numberedLines(11)));
    EXPECT_EQ(rows(eleven, 9, 3), (std::vector<std::string>{"10 j", "11 k", ""}));
    // Row 9 is the tenth line, where the two digits fill the whole column of width 2.
    EXPECT_EQ(rowText(screenOf(stateWith("|" + std::string(9, '\n'))), 9), "10");
}

TEST(Screen, WithoutLineNumbersTheTextStartsAtColumnZero) {
    EditorState s = stateWith("ab\nc|d");
    s._esOptions._optShowLineNumbers = false;
    EXPECT_EQ(numberColumnWidth(s), 0);
    EXPECT_EQ(rows(screenOf(s), 0, 3), (std::vector<std::string>{"ab", "cd", ""}));
    // The pair is column, then row. Without a number column the text column is used unshifted.
    EXPECT_EQ(cursorPosition(s), (std::pair<std::int64_t, std::int64_t>{1, 1}));
}

TEST(Screen, TextAreaShowsTheWindowCutToItsWidth) {
    // The window starts at line index 1 and is two rows high, so lines numbered 2 and 3 appear.
    // The point is on the line above, and composing the frame doesn't scroll to it.
    const EditorState s = stateWith(bufferWith("|abcdef\nxy\n\nz\nlast", Window{1, 3, 2}));
    EXPECT_EQ(rows(screenOf(s), 0, 3), (std::vector<std::string>{"2 xy", "3", ""}));
    // Each row is filled to the window's width, no further.
    const TermImage area = textArea(s);
    // The one row drawn holds "xy", two columns, and is padded to the window's 3.
    EXPECT_EQ(widthOf(area), 3);
    // The empty last line of the window, like a final newline, draws no row.
    EXPECT_EQ(heightOf(area), 1);
    // Nor does the empty line after a final newline.
    EXPECT_EQ(heightOf(textArea(stateWith(bufferWith("|a\n", Window{0, 3, 5})))), 1);
    EXPECT_EQ(heightOf(textArea(stateWith(bufferWith("|\n", Window{0, 3, 5})))), 0);
    // Neither of the two empty lines after "a" gets a row, so the height stays 1.
    EXPECT_EQ(heightOf(textArea(stateWith(bufferWith("|a\n\n", Window{0, 3, 5})))), 1);
    const EditorState cut = stateWith(bufferWith("|abcdef\nxy", Window{0, 3, 5}));
    EXPECT_EQ(rows(screenOf(cut), 0, 3), (std::vector<std::string>{"1 abc", "2 xy", ""}));
}

TEST(Screen, AWindowPastTheLastLineShowsNothing) {
    // The text has two lines and the window starts at index 5. Both columns must come out empty
    // rather than read beyond the text.
    const EditorState s = stateWith(bufferWith("|a\nb", Window{5, 20, 10}));
    EXPECT_EQ(heightOf(lineNumberColumn(s)), 0);
    EXPECT_EQ(heightOf(textArea(s)), 0);
    EXPECT_EQ(rows(screenOf(s), 0, 3), (std::vector<std::string>{"", "", ""}));
    // A window of height 0 is the other way to show nothing, this time with a top line that
    // exists.
    const EditorState noHeight = stateWith(bufferWith("|a\nb", Window{0, 20, 0}));
    EXPECT_EQ(heightOf(textArea(noHeight)), 0);
    EXPECT_EQ(heightOf(lineNumberColumn(noHeight)), 0);
}

TEST(Screen, LinesAreCutToTheWindowWidthInCharacters) {
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> top;
    };
    // The limit of 3 counts characters, not bytes: the first three letters outside ASCII take six
    // bytes in UTF-8, and a cut after three bytes would split the second. Lines after a very long
    // one must still start on their own rows.
    const Case cases[] = {
        {"letters outside ASCII", "|\u00e4\u00f6\u00fc\u00df\nx", {"1 \u00e4\u00f6\u00fc", "2 x"}},
        {"a line far longer than the window",
         "|" + std::string(100000, 'y') + "\nz",
         {"1 yyy", "2 z"}},
        {"exactly the width", "|abc\n", {"1 abc", "2"}},
        {"short lines above and below a long one",
         "|ab\n\u00e4\u00f6\u00fc\n" + std::string(100000, 'y') + "\nz\nw",
         {"1 ab", "2 \u00e4\u00f6\u00fc", "3 yyy", "4 z", "5 w"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EditorState s = stateWith(bufferWith(c.text, Window{0, 3, 5}));
        EXPECT_EQ(rows(screenOf(s), 0, static_cast<std::int64_t>(c.top.size())), c.top);
    }
}

TEST(Screen, SelectionBelowACutLineFollowsTheBufferPositions) {
    // Short and very long first lines: the view is copied whole or sliced line by line.
    for (const std::string &first : {std::string("abcd"), std::string(5000, 'a')}) {
        SCOPED_TRACE(first.size());
        Buffer b = bufferWith("|" + first + "\nxyz", Window{0, 3, 5});
        // The offset of y is the length of the first line plus 2, for the newline and x. With
        // "abcd" that is 6.
        const std::int64_t y = static_cast<std::int64_t>(first.size()) + 2;
        // The end is exclusive, so the range covers y alone.
        b.selectionRanges = {{y, y + 1}};
        const CellGrid g = screenOf(stateWith(b));
        EXPECT_EQ(rowText(g, 1), "2 xyz");
        // The number column takes columns 0 and 1, which puts x, y and z at 2, 3 and 4. Checking
        // both neighbours shows a highlight that is shifted or too wide by one.
        EXPECT_EQ(g.at(2, 1).attr.bg, std::nullopt);
        EXPECT_EQ(g.at(3, 1).ch, U'y');
        EXPECT_EQ(g.at(3, 1).attr.bg, selectionBackground());
        EXPECT_EQ(g.at(4, 1).attr.bg, std::nullopt);
    }
}

TEST(Screen, StatusLineOfANewBuffer) {
    const EditorState s = stateWith("|");
    const CellGrid g = screenOf(s);
    // The first of the two blanks after the name is where the + of a modified buffer goes.
    const std::string left = "[C] Untitled  (no path)";
    const std::string right = "0:0 \U0001F153 \u27A5 \u2B60 UTF-8";
    const std::int64_t windowWidth = currentBuffer(s).window.width;
    EXPECT_EQ(widthOf(statusLine(s)), windowWidth);
    // Measured in columns because the right part holds symbols of several bytes, so its size in
    // bytes would make the gap too short.
    const std::int64_t fill = windowWidth - textColumns(left) - textColumns(right);
    EXPECT_EQ(rowText(g, kStatusRow),
              left + std::string(static_cast<std::size_t>(fill), ' ') + right);

    const TextAttr bold = statusBoldAttr();
    EXPECT_EQ(bold.style, kBold);
    EXPECT_EQ(bold.fg, std::nullopt);
    EXPECT_EQ(bold.bg, paletteColor(200, 200, 200));
    EXPECT_EQ(g.at(0, kStatusRow).attr, bold);
    // The colour of the mode applies to the letter alone, while the brackets and the blank after
    // them keep the plain bold attribute.
    EXPECT_EQ(g.at(1, kStatusRow).attr, withForeground(bold, blue));
    EXPECT_EQ(g.at(2, kStatusRow).attr, bold);
    EXPECT_EQ(g.at(3, kStatusRow).attr, bold);
    // Column 4 is the first of the name, and column 30 lies beyond the 23 columns of the left
    // part. The last column of the window closes the check.
    for (std::int64_t column : {std::int64_t{4}, std::int64_t{30}, windowWidth - 1})
        EXPECT_EQ(g.at(column, kStatusRow).attr, statusAttr()) << column;
    // The bar ends with the window, not with the screen: the next cell already has the default
    // attribute.
    EXPECT_EQ(g.at(windowWidth, kStatusRow).attr, defaultAttr());
    EXPECT_EQ(rowText(g, kBottomRow), "");
}

TEST(Screen, StatusLineShowsNameModifiedPathPositionAndOptions) {
    Buffer b = bufferWith("ab\ncd|e");
    b.name = "notes.txt";
    b.path = "dir/notes.txt";
    b.modified = true;
    b.encoding = "ISO-8859-1";
    EditorState s = stateWith(b);
    s._esOptions = Options{KeyboardLayout::Qwerty, false, false, true};
    const std::string row = rowText(screenOf(s), kStatusRow);
    // With the + in place of the first blank, the left part is exactly 30 characters long.
    EXPECT_EQ(row.substr(0, 30), "[C] notes.txt+ (dir/notes.txt)");
    // The position is column before line, both counted from 0: the point stands after "cd" on the
    // second line, which gives 2:1.
    const std::string right = "2:1 \U0001F160 \u2B70 ISO-8859-1";
    // Taken from the end, because the width of the fill before it doesn't matter here. Both sizes
    // are in bytes, so the symbols don't disturb the cut.
    EXPECT_EQ(row.substr(row.size() - right.size()), right);
}

// A name from the command line is bytes: malformed UTF-8 and control characters are
// shown as substitutes and never reach the terminal as they are.
TEST(Screen, StatusLineShowsAnyNameSafely) {
    Buffer b = bufferWith("|");
    // Combines a byte that can't occur in UTF-8, an escape character and a newline with ordinary
    // letters around them.
    b.name = "a\xff\x1b[2Jb\n";
    const CellGrid g = screenOf(stateWith(b));
    for (std::int64_t column = 0; column < kWidth; ++column) {
        const char32_t c = g.at(column, kStatusRow).ch;
        // Rules out the control characters below 0x20, the delete character 0x7f and the second
        // control range from 0x80 to 0x9f.
        EXPECT_TRUE(c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0)) << column;
    }
    const std::string row = rowText(g, kStatusRow);
    EXPECT_EQ(row.substr(0, 5), "[C] a");
    // The characters after the escape are printable by themselves, so they stay visible as plain
    // text.
    EXPECT_NE(row.find("[2Jb"), std::string::npos);
}

TEST(Screen, StatusLineWiderThanTheWindowHasNoFillAndIsNotCut) {
    const EditorState s = stateWith(bufferWith("|", Window{0, 10, 5}));
    // The two parts touch: the space left in a window 10 columns wide would be negative, so it
    // counts as none, and the line runs on beyond the window.
    const std::string whole = "[C] Untitled  (no path)0:0 \U0001F153 \u27A5 \u2B60 UTF-8";
    EXPECT_EQ(rowText(screenOf(s), kStatusRow), whole);
    EXPECT_EQ(widthOf(statusLine(s)), textColumns(whole));
}

TEST(Screen, ModeBadges) {
    struct Case {
        const char *name;
        EditorMode mode;
        // Without a value the selection of the fresh state is left alone. With one, it decides
        // between the badges S and SL.
        std::optional<SelectionMode> selection;
        std::string badge;
        CellColor colour;
    };
    const Case cases[] = {
        {"command", EditorMode::Command, std::nullopt, "C", blue},
        {"editing", EditorMode::Editing, std::nullopt, "E", green},
        {"character selection", EditorMode::Selection, SelectionMode::CharWise, "S", yellow},
        {"line selection", EditorMode::Selection, SelectionMode::LineWise, "SL", yellow},
        {"dialog", EditorMode::Interactive, std::nullopt, "Line", magenta},
        {"error", EditorMode::Error, std::nullopt, "Error", red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState s = stateWith("|", c.mode);
        if (c.selection)
            s.esSelection = SelectionState{*c.selection, {0, 0, 0}};
        // The dialog and the error are set in every case, whatever the mode, so a badge that
        // depended on their presence instead of the mode would fail. In dialog mode the badge is
        // the dialog's own name.
        s.esDialog = Dialog{"Line", U"Go to line: ", U"", 0, std::nullopt, std::nullopt};
        s._esError = IoFailure("x", "openFile", "permission denied", "Permission denied");
        const CellGrid g = screenOf(s);
        // The 3 stands for the two brackets and the blank. The badges are ASCII, so bytes and
        // characters agree.
        EXPECT_EQ(rowText(g, kStatusRow).substr(0, c.badge.size() + 3), "[" + c.badge + "] ");
        EXPECT_EQ(g.at(1, kStatusRow).attr, withForeground(statusBoldAttr(), c.colour));
    }
}

TEST(Screen, BottomLineShowsTheErrorElseTheDialog) {
    EditorState s = stateWith("a|b", EditorMode::Interactive);
    // The bottom line joins the prompt and the input typed so far, "Go to line: " and "12".
    s.esDialog = Dialog{"Line", U"Go to line: ", U"12", 1, std::nullopt, std::nullopt};
    EXPECT_EQ(rowText(screenOf(s), kBottomRow), "Go to line: 12");
    EXPECT_EQ(screenOf(s).at(0, kBottomRow).attr, defaultAttr());
    // The cursor stays in the text while a dialog is open.
    EXPECT_EQ(cursorPosition(s), (std::pair<std::int64_t, std::int64_t>{3, 0}));

    const IoFailure failure("x.txt", "openFile", "permission denied", "Permission denied");
    // The dialog stays in the state, so the next check shows the error taking the row over from
    // it.
    s._esMode = EditorMode::Error;
    s._esError = failure;
    EXPECT_EQ(rowText(screenOf(s), kBottomRow), failure.text());
}

TEST(Screen, CursorPosition) {
    struct Case {
        const char *name;
        std::string marked;
        std::int64_t top;
        bool numbers;
        std::pair<std::int64_t, std::int64_t> expected;
    };
    const Case cases[] = {
        {"start of the text", "|ab", 0, true, {2, 0}},
        {"second line", "ab\nc|d", 0, true, {3, 1}},
        {"two-digit numbers", numberedLines(11) + "x|", 0, true, {5, 10}},
        {"window scrolled", "a\nb\nc\nd|", 2, true, {3, 1}},
        {"numbers off", "a\nbc|", 0, false, {2, 1}},
        {"a line past the window's width", std::string(150, 'x') + "|", 0, true, {152, 0}},
        {"above the window", "a|\nb\nc", 2, true, {3, -2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = bufferWith(c.marked);
        // Set after the buffer is built and with no motion run, so the window stays away from the
        // point where the case asks for it.
        b.window.top = c.top;
        EditorState s = stateWith(b);
        s._esOptions._optShowLineNumbers = c.numbers;
        EXPECT_EQ(cursorPosition(s), c.expected);
    }
}

TEST(Screen, FrameLayersPutTheTestWidgetOnTop) {
    const EditorState s = stateWith("|" + std::string(30, '\n'));
    const TermPicture p = composeFrame(s);
    ASSERT_EQ(p.layers.size(), 4u);
    // The first layer is the topmost. Comparing nodes relies on renderTestWidget handing out the
    // same image on each call.
    EXPECT_EQ(p.layers[0].node(), renderTestWidget().node());
    // The picture carries no cursor of its own; its place is worked out separately by
    // cursorPosition.
    EXPECT_EQ(p.cursor, TermPicture::Cursor::NoCursor);
    const CellGrid frame = rasterise(p, kWidth, kHeight);
    // The widget drawn alone serves as the reference. Its corner cell and the next one diagonally
    // inwards must look the same in the full frame, so nothing from the lower layers covers them.
    const CellGrid widget = rasterise(TermPicture{{renderTestWidget()}}, kWidth, kHeight);
    const auto &ws = testWidgetState();
    EXPECT_EQ(frame.at(ws.wsX, ws.wsY), widget.at(ws.wsX, ws.wsY));
    EXPECT_EQ(frame.at(ws.wsX + 1, ws.wsY + 1), widget.at(ws.wsX + 1, ws.wsY + 1));
}

} // namespace
} // namespace korvel
