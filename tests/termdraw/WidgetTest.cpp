// The list widget: the test image, rendering, handlers and key table.
#include "src/Widget.hpp"
#include "tests/image/GridText.hpp"

#include <gtest/gtest.h>

namespace korvel {
namespace {

const TextAttr kRow = withBackground(defaultAttr(), green);
const TextAttr kSelected = withBackground(defaultAttr(), blue);

// With "one" as the number, the row is 2+4+2+6+2+15+2+7 = 40 characters long, a width that
// RowWidths pins.
std::string itemText(const char *digit, const char *number) {
    return std::string("  [i") + digit + "]  Item " + digit + "  Item number " + number +
           "  [info" + digit + "]";
}

// The text and attribute of every covered cell of one row, from column x on.
void expectRow(const CellGrid &grid, std::int64_t row, std::int64_t x, const std::string &text,
               const TextAttr &attr) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    // Columns index the string directly, which holds because these rows are ASCII with one cell
    // per character. Only the expected text's own length is compared; the cell after it is checked
    // separately.
    std::string shown = gridtext::rowText(grid, row).substr(static_cast<std::size_t>(x));
    EXPECT_EQ(shown.substr(0, text.size()), text);
    for (std::int64_t column = x; column < x + static_cast<std::int64_t>(text.size()); ++column)
        EXPECT_EQ(grid.at(column, row).attr, attr) << "column " << column;
    // Nothing right of the row: rows are not filled to a common width.
    EXPECT_EQ(grid.at(x + static_cast<std::int64_t>(text.size()), row), ScreenCell{});
}

TEST(Widget, TestImageAtColumn10Row20) {
    const char *numbers[] = {"one", "two",   "three", "four", "five",
                             "six", "seven", "eight", "nine"};
    // The grid is larger than the 52 by 30 image, which leaves blank columns on the right and row
    // 30 below to check.
    CellGrid grid = gridtext::rasteriseImage(renderTestWidget(), 60, 31);
    for (std::int64_t row = 0; row < 20; ++row)
        EXPECT_EQ(gridtext::rowText(grid, row), std::string(60, ' '));
    expectRow(grid, 20, 10, "test", kRow);
    // The title is on row 20, so item i is on row 21 + i; i == 2 is the selected index of the test
    // state.
    for (int i = 0; i < 9; ++i) {
        std::string digit = std::to_string(i + 1);
        expectRow(grid, 21 + i, 10, itemText(digit.c_str(), numbers[i]), i == 2 ? kSelected : kRow);
    }
    EXPECT_EQ(gridtext::rowText(grid, 30), std::string(60, ' '));
    EXPECT_EQ(grid.at(9, 21), ScreenCell{});
    // Equal addresses: repeated calls must return the same image object.
    EXPECT_EQ(&renderTestWidget(), &renderTestWidget());
}

TEST(Widget, RowWidths) {
    EXPECT_EQ(itemText("1", "one").size(), 40u);
    EXPECT_EQ(itemText("3", "three").size(), 42u);
    const TermImage image = renderWidget(testWidgetState());
    EXPECT_EQ(widthOf(image), 42); // the widest row, "seven", "three" and "eight"
    EXPECT_EQ(heightOf(image), 10);
    // The widget's position becomes blank space left and above: 10 + 42 = 52 columns, and 20 + 10
    // = 30 rows, the 10 being the title and nine items.
    EXPECT_EQ(widthOf(renderTestWidget()), 52);
    EXPECT_EQ(heightOf(renderTestWidget()), 30);
}

TEST(Widget, HighlightFollowsSelection) {
    struct Case {
        std::int64_t selected;
        int highlightedRow; // -1: none
    };
    // Selection counts items from 0 while the title holds row 0, so index 8 lights row 9. An index
    // outside 0 to 8 lights no row and is not an error.
    const Case cases[] = {{0, 1}, {8, 9}, {-1, -1}, {9, -1}, {100, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        WidgetState s = testWidgetState();
        s.wsSelected = c.selected;
        CellGrid grid = gridtext::rasteriseImage(renderWidget(s), 42, 10);
        EXPECT_EQ(gridtext::rowText(grid, 0), "test" + std::string(38, ' '));
        for (int row = 1; row < 10; ++row)
            EXPECT_EQ(grid.at(0, row).attr, row == c.highlightedRow ? kSelected : kRow);
    }
    // Without items the title row remains, even though the selection still says 2.
    WidgetState empty = testWidgetState();
    empty.wsItems.clear();
    EXPECT_EQ(heightOf(renderWidget(empty)), 1);

    // An empty title keeps its row above the items.
    WidgetState untitled = testWidgetState();
    untitled.wsTitle.clear();
    const TermImage image = renderWidget(untitled);
    EXPECT_EQ(heightOf(image), 10);
    CellGrid grid = gridtext::rasteriseImage(image, 42, 10);
    EXPECT_EQ(gridtext::rowText(grid, 1).substr(0, 8), "  [i1]  ");
    EXPECT_EQ(grid.at(0, 3).attr, kSelected);
}

TEST(Widget, TestStateAndHandlers) {
    const WidgetState &s = testWidgetState();
    EXPECT_EQ(std::make_tuple(s.wsX, s.wsY, s.wsThird, s.wsTitle, s.wsSelected, s.wsSeventh,
                              s.wsEighth, s.wsNinth),
              std::make_tuple(10, 20, 70, std::string("test"), 2, 0, 6, std::nullopt));
    ASSERT_EQ(s.wsItems.size(), 9u);
    EXPECT_EQ(s.wsItems[2], (Item{"[i3]", "Item 3", "Item number three", "[info3]"}));

    // Each expected state is the original with one field changed, so a handler that touches
    // another field fails.
    WidgetState next = s;
    next.wsSelected = 3;
    EXPECT_EQ(selectNextItem(s), next);
    WidgetState previous = s;
    previous.wsSelected = 1;
    EXPECT_EQ(selectPreviousItem(s), previous);
    EXPECT_EQ(widgetNoop(s), s);
}

TEST(Widget, KeyTable) {
    const WidgetState &s = testWidgetState();
    struct Case {
        InputEvent event;
        std::int64_t selected; // -1: NoMatch
    };
    // Enter and Esc match and leave the selection at 2, which differs from no match at all. Down
    // with Shift finds nothing, so modifiers take part in the comparison.
    const Case cases[] = {
        {namedEvent(KeyKind::Down), 3},
        {namedEvent(KeyKind::Up), 1},
        {namedEvent(KeyKind::Enter), 2},
        {namedEvent(KeyKind::Esc), 2},
        {namedEvent(KeyKind::Down, {InputModifier::Shift}), -1},
        {charEvent(U'j'), -1},
    };
    EXPECT_FALSE(widgetBindset().kmPrefix.has_value());
    EXPECT_EQ(widgetBindset().kmBindings.size(), 4u);
    for (const Case &c : cases) {
        SCOPED_TRACE(eventToString(c.event));
        Match<WidgetAction> m = lookup(std::nullopt, c.event, widgetBindset());
        if (c.selected < 0) {
            EXPECT_TRUE(m.isNoMatch());
            continue;
        }
        ASSERT_TRUE(m.isMatch());
        WidgetState expected = s;
        expected.wsSelected = c.selected;
        // The action is applied to the unchanged test state, so cases do not build on one another:
        // Down gives 3 and Up gives 1, both from 2.
        EXPECT_EQ(m.action()(s), expected);
    }
}

} // namespace
} // namespace korvel
