// drawText: buffer text to rows of styled cells.
#include "platform/text/Utf8.hpp"
#include "src/TermDraw.hpp"

#include <algorithm>

namespace korvel {
namespace {

using Cells = std::vector<std::pair<char32_t, TextAttr>>;

// Per drawn character: whether a selection range covers it. A difference array over the
// ranges that meet the drawn text keeps this linear however many ranges there are.
std::vector<std::uint8_t>
selectedMask(std::int64_t start, std::int64_t length,
             const std::vector<std::pair<std::int64_t, std::int64_t>> &ranges) {
    std::vector<std::int32_t> delta;
    for (const auto &[from, to] : ranges) {
        std::int64_t a = std::max(from, start) - start, b = std::min(to, start + length) - start;
        if (a >= b)
            continue;
        if (delta.empty())
            delta.assign(static_cast<std::size_t>(length) + 1, 0);
        ++delta[static_cast<std::size_t>(a)];
        --delta[static_cast<std::size_t>(b)];
    }
    std::vector<std::uint8_t> mask;
    if (delta.empty())
        return mask;
    mask.resize(static_cast<std::size_t>(length));
    std::int32_t depth = 0;
    for (std::size_t k = 0; k < mask.size(); ++k) {
        depth += delta[k];
        mask[k] = depth > 0 ? 1 : 0;
    }
    return mask;
}

// Per drawn character: the index of the last colour span covering it, or -1. Spans are
// taken last to first and each character is coloured once: a "next uncoloured" link
// skips what later spans already decided.
std::vector<std::int32_t>
spanIndex(std::int64_t start, std::int64_t length,
          const std::vector<std::tuple<std::int64_t, std::int64_t, CellColor>> &spans) {
    std::vector<std::int32_t> index;
    std::vector<std::int64_t> next; // next[k]: first uncoloured offset >= k, roughly
    auto find = [&](std::int64_t k) {
        std::int64_t root = k;
        while (next[static_cast<std::size_t>(root)] != root)
            root = next[static_cast<std::size_t>(root)];
        while (next[static_cast<std::size_t>(k)] != root) {
            std::int64_t up = next[static_cast<std::size_t>(k)];
            next[static_cast<std::size_t>(k)] = root;
            k = up;
        }
        return root;
    };
    for (std::size_t s = spans.size(); s-- > 0;) {
        const auto &[from, to, color] = spans[s];
        std::int64_t a = std::max(from, start) - start, b = std::min(to, start + length) - start;
        if (a >= b)
            continue;
        if (index.empty()) {
            index.assign(static_cast<std::size_t>(length), -1);
            next.resize(static_cast<std::size_t>(length) + 1);
            for (std::size_t k = 0; k < next.size(); ++k)
                next[k] = static_cast<std::int64_t>(k);
        }
        for (std::int64_t k = find(a); k < b; k = find(k)) {
            index[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(s);
            next[static_cast<std::size_t>(k)] = k + 1;
        }
    }
    return index;
}

TermImage renderTextLine(std::int64_t width, Cells &cells) {
    if (cells.empty())
        return fillImage(defaultAttr(), U' ', width, 1);
    // The fill shares the row's node: one leaf per row is what keeps rasterising cheap.
    for (auto n = static_cast<std::int64_t>(cells.size()); n < width; ++n)
        cells.emplace_back(U' ', defaultAttr());
    return cellRowImage(std::move(cells));
}

// Joins the rows top to bottom as a balanced tree.
TermImage stackRows(std::vector<TermImage> rows) {
    if (rows.empty())
        return voidImage();
    while (rows.size() > 1) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < rows.size(); k += 2)
            rows[kept++] = k + 1 < rows.size() ? aboveImages(rows[k], rows[k + 1]) : rows[k];
        rows.resize(kept);
    }
    return rows.front();
}

} // namespace

TermImage drawUtf8Text(std::string utf8, std::int64_t start,
                       const std::vector<std::pair<std::int64_t, std::int64_t>> &selectionRanges,
                       const std::vector<std::tuple<std::int64_t, std::int64_t, CellColor>> &colorSpans,
                       std::int64_t width) {
    if (utf8.empty())
        return voidImage();
    // Only ranges and spans need the count of characters.
    const std::int64_t length =
        selectionRanges.empty() && colorSpans.empty() ? 0 : utf8Length(utf8);
    const std::vector<std::uint8_t> selected = selectedMask(start, length, selectionRanges);
    const std::vector<std::int32_t> span = spanIndex(start, length, colorSpans);
    // Without selection or colour every cell has the default attribute: the rows are one leaf
    // holding the text's bytes, and no character is decoded here. A width of 0 or less
    // leaves an empty line no row at all, as the general path does.
    if (selected.empty() && span.empty() && width > 0)
        return paddedTextRows(defaultAttr(), std::move(utf8), width);
    const std::uint8_t *isSelected = selected.empty() ? nullptr : selected.data();
    const std::int32_t *spanAt = span.empty() ? nullptr : span.data();
    const CellColor selection = selectionBackground();
    const TextAttr plain = defaultAttr();

    std::vector<TermImage> rows;
    const auto rowCapacity = static_cast<std::size_t>(std::max<std::int64_t>(width, 16));
    Cells cells;
    cells.reserve(rowCapacity);
    std::size_t k = 0; // index of the character in the text
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = utf8DecodeValid(utf8, i);
        if (c == U'\n') {
            rows.push_back(renderTextLine(width, cells));
            cells = Cells();
            cells.reserve(rowCapacity);
        } else {
            // Set in place: a TextAttr assembled on the stack and copied stalls on store
            // forwarding, once per character.
            auto &cell = cells.emplace_back(c, plain);
            if (spanAt && spanAt[k] >= 0)
                cell.second.fg = std::get<2>(colorSpans[static_cast<std::size_t>(spanAt[k])]);
            if (isSelected && isSelected[k])
                cell.second.bg = selection;
        }
        ++k;
    }
    if (!cells.empty())
        rows.push_back(renderTextLine(width, cells));
    return stackRows(std::move(rows));
}

TermImage drawText(const RopeText &text, std::int64_t start,
                   const std::vector<std::pair<std::int64_t, std::int64_t>> &selectionRanges,
                   const std::vector<std::tuple<std::int64_t, std::int64_t, CellColor>> &colorSpans,
                   std::int64_t width) {
    return drawUtf8Text(text.toUtf8(), start, selectionRanges, colorSpans, width);
}

} // namespace korvel
