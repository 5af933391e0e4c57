// A small selectable list widget, and its fixed test content.
#pragma once

#include "platform/image/Image.hpp"
#include "src/Bindset.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

struct Item {
    std::string itemTag;
    std::string itemName;
    std::string itemDescription;
    std::string itemInfo;
    bool operator==(const Item&) const = default;
};

// wsNinth is never read; it holds no value in the test state.
struct WidgetState {
    std::int64_t wsX = 0;
    std::int64_t wsY = 0;
    std::int64_t wsThird = 0;
    std::string wsTitle;
    std::vector<Item> wsItems;
    std::int64_t wsSelected = 0;
    std::int64_t wsSeventh = 0;
    std::int64_t wsEighth = 0;
    std::optional<std::int64_t> wsNinth;
    bool operator==(const WidgetState&) const = default;
};

using WidgetAction = std::function<WidgetState(const WidgetState&)>;

[[nodiscard]] TermImage renderWidget(const WidgetState& state);
[[nodiscard]] const WidgetState& testWidgetState();
// renderWidget(testWidgetState()) moved right by wsX and down by wsY; computed once.
[[nodiscard]] const TermImage& renderTestWidget();

[[nodiscard]] WidgetState selectNextItem(const WidgetState& s);
[[nodiscard]] WidgetState selectPreviousItem(const WidgetState& s);
[[nodiscard]] WidgetState widgetNoop(const WidgetState& s);
[[nodiscard]] const Bindset<WidgetAction>& widgetBindset();

} // namespace korvel
