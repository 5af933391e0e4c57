// The list widget: rendering, handlers, key table and the fixed test content.
#include "src/Widget.hpp"

namespace korvel {
namespace {

TextAttr rowAttr() {
    return withBackground(defaultAttr(), green);
}
TextAttr selectedRowAttr() {
    return withBackground(defaultAttr(), blue);
}

// The two blanks before each field carry attr too, so the background runs unbroken from the row's
// start to the end of itemInfo; nothing pads the row beyond that.
TermImage itemRow(const Item &item, TextAttr attr) {
    TermImage row = textImage(attr, "  " + item.itemTag);
    row = besideImages(row, textImage(attr, "  " + item.itemName));
    row = besideImages(row, textImage(attr, "  " + item.itemDescription));
    return besideImages(row, textImage(attr, "  " + item.itemInfo));
}

// testItem("1", "one") gives "[i1]", "Item 1", "Item number one" and "[info1]".
Item testItem(const char *digit, const char *number) {
    std::string d = digit;
    return Item{"[i" + d + "]", "Item " + d, std::string("Item number ") + number,
                "[info" + d + "]"};
}

} // namespace

// A selection outside the items highlights no row.
TermImage renderWidget(const WidgetState &state) {
    // The title takes its row even when empty, where a text image of nothing has no rows.
    TermImage image = state.wsTitle.empty() ? paddedTextRows(rowAttr(), "\n", 0)
                                            : textImage(rowAttr(), state.wsTitle);
    for (std::size_t i = 0; i < state.wsItems.size(); ++i) {
        // The index is cast to the signed type of wsSelected, so a selection of -1 simply matches
        // no row.
        bool selected = static_cast<std::int64_t>(i) == state.wsSelected;
        image =
            aboveImages(image, itemRow(state.wsItems[i], selected ? selectedRowAttr() : rowAttr()));
    }
    return image;
}

// The values follow the field order of WidgetState. The selection is 2 and counts from 0, so "Item
// 3" is the highlighted row.
const WidgetState &testWidgetState() {
    static const WidgetState state{
        10,
        20,
        70,
        "test",
        {testItem("1", "one"), testItem("2", "two"), testItem("3", "three"), testItem("4", "four"),
         testItem("5", "five"), testItem("6", "six"), testItem("7", "seven"),
         testItem("8", "eight"), testItem("9", "nine")},
        2,
        0,
        6,
        std::nullopt,
    };
    return state;
}

const TermImage &renderTestWidget() {
    // Built at the first call, and later calls return the same image; testWidgetState() is const,
    // so it cannot go stale.
    static const TermImage image =
        shiftImage(testWidgetState().wsX, testWidgetState().wsY, renderWidget(testWidgetState()));
    return image;
}

// Works on a copy and leaves s alone. The index is not compared with wsItems, so it can pass the
// last item, where renderWidget highlights nothing.
WidgetState selectNextItem(const WidgetState &s) {
    WidgetState r = s;
    ++r.wsSelected;
    return r;
}

WidgetState selectPreviousItem(const WidgetState &s) {
    WidgetState r = s;
    --r.wsSelected;
    return r;
}

WidgetState widgetNoop(const WidgetState &s) {
    return s;
}

const Bindset<WidgetAction> &widgetBindset() {
    // Built once, so the returned reference stays valid between calls. Enter and Esc are bound to
    // an action that hands the state back unchanged.
    static const Bindset<WidgetAction> table{
        std::nullopt,
        mapFromList<InputEvent, WidgetAction>({
            {namedEvent(KeyKind::Enter), widgetNoop},
            {namedEvent(KeyKind::Esc), widgetNoop},
            {namedEvent(KeyKind::Down), selectNextItem},
            {namedEvent(KeyKind::Up), selectPreviousItem},
        }),
    };
    return table;
}

} // namespace korvel
