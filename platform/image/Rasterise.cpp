// Painting a picture's layers into a grid of screen cells.
//
// Layers are painted bottom-up, each over the ones below. The tree is walked with an
// explicit stack, so a long chain of joins cannot exhaust the call stack, and each leaf is
// painted by one loop over its characters with no per-cell allocation.
//
// What reaches the grid is always safe to send to a terminal: C0 controls become their
// control pictures (U+2400 + code, so a tab shows as U+2409), DEL becomes U+2421, C1
// controls, surrogates and values above U+10FFFF become U+FFFD, and the explicit
// bidirectional controls are dropped.
#include "platform/image/ImageNode.hpp"
#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <cstring>

namespace korvel {
namespace {

char32_t visibleChar(char32_t c) {
    if (c < 0x20)
        return 0x2400 + c;
    if (c == 0x7F)
        return 0x2421;
    if (c >= 0x80 && c <= 0x9F)
        return 0xFFFD;
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0xFFFD;
    return c;
}

bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// How many of the first `count` bytes are printable ASCII, eight at a time while they are.
std::size_t printableAsciiPrefix(const char *text, std::size_t count) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text + i, sizeof w);
        // A byte below 0x20, at 0x7F or above sets its high bit in one of the three.
        const std::uint64_t low = w - ones * 0x20;
        const std::uint64_t del = (w ^ (ones * 0x7F)) - ones;
        if (((low | del | w) & highs) != 0)
            break;
    }
    while (i < count && text[i] >= 0x20 && text[i] < 0x7F)
        ++i;
    return i;
}

struct Clip {
    std::int64_t x0, y0, x1, y1; // half-open
    [[nodiscard]] bool empty() const { return x0 >= x1 || y0 >= y1; }
    [[nodiscard]] Clip meet(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const {
        return Clip{std::max(x0, x), std::max(y0, y), std::min(x1, x + w), std::min(y1, y + h)};
    }
};

class Painter {
public:
    explicit Painter(CellGrid &grid) : grid_(grid) {}

    void paint(const ImageNode *root) {
        stack_.clear();
        Clip display{0, 0, grid_.width, grid_.height};
        stack_.push_back(Frame{root, 0, 0, display});
        while (!stack_.empty()) {
            Frame f = stack_.back();
            stack_.pop_back();
            const ImageNode &n = *f.node;
            Clip clip = f.clip.meet(f.x, f.y, n.width, n.height);
            if (clip.empty())
                continue;
            const std::uint64_t look = PackedCell::packedAttr(n.attr);
            switch (n.kind) {
            case ImageNode::Kind::Text:
                paintRun(f.y, f.x, clip, n.text.size(),
                         [&](std::size_t i) { return Cell{n.text[i], look}; });
                break;
            case ImageNode::Kind::Char:
                paintRun(f.y, f.x, clip, 1, [&](std::size_t) { return Cell{n.ch, look}; });
                break;
            case ImageNode::Kind::CellRow:
                paintRun(f.y, f.x, clip, n.cells.size(), [&](std::size_t i) {
                    return Cell{n.cells[i].first, PackedCell::packedAttr(n.cells[i].second)};
                });
                break;
            case ImageNode::Kind::Utf8Row:
                for (std::int64_t y = std::max(clip.y0, f.y); y < clip.y1; ++y) {
                    auto r = static_cast<std::size_t>(y - f.y);
                    if (r >= n.rows.size())
                        break;
                    paintTextRow(y, f.x, clip, n, n.rows[r], look);
                }
                break;
            case ImageNode::Kind::Fill:
                for (std::int64_t y = clip.y0; y < clip.y1; ++y)
                    paintRun(y, f.x, clip, static_cast<std::size_t>(n.count),
                             [&](std::size_t) { return Cell{n.ch, look}; });
                break;
            case ImageNode::Kind::Beside:
                stack_.push_back(Frame{n.first.get(), f.x, f.y, clip});
                stack_.push_back(Frame{n.second.get(), f.x + n.first->width, f.y, clip});
                break;
            case ImageNode::Kind::Above:
                stack_.push_back(Frame{n.first.get(), f.x, f.y, clip});
                stack_.push_back(Frame{n.second.get(), f.x, f.y + n.first->height, clip});
                break;
            case ImageNode::Kind::Shift:
                stack_.push_back(Frame{n.first.get(), f.x + n.dx, f.y + n.dy, clip});
                break;
            }
        }
    }

private:
    struct Frame {
        const ImageNode *node;
        std::int64_t x, y;
        Clip clip;
    };
    struct Cell {
        char32_t ch;
        std::uint64_t look; // the attribute's bits
    };

    static void blankOut(PackedCell &cell) { cell = cell.withChar(U' ', 1); }

    // Writes a character of the given width (1 or 2) at column x of a row. A wide
    // character that loses one of its halves leaves a blank in the other.
    static void put(PackedCell *row, std::int64_t x, char32_t c, std::uint64_t look, int width) {
        std::int64_t end = x + width; // first column after the new character
        if (row[x].width() == 0)
            blankOut(row[x - 1]);
        if (row[end - 1].width() == 2)
            blankOut(row[end]);
        row[x] = PackedCell::make(c, width, look);
        if (width == 2)
            row[x + 1] = PackedCell::make(U' ', 0, look);
    }

    // At most two marks a cell, and marks for at most kMaxMarked cells of a grid.
    void addMark(PackedCell &cell, char32_t mark) {
        if (cell.marks() != 0) {
            std::array<char32_t, 2> &m = grid_.marks[cell.marks() - 1];
            if (m[1] == 0)
                m[1] = mark;
        } else if (grid_.marks.size() < PackedCell::kMaxMarked) {
            grid_.marks.push_back({mark, 0});
            cell = cell.withMarks(static_cast<std::uint32_t>(grid_.marks.size()));
        }
    }

    // Paints count characters from column x of row y, keeping within the clip.
    template <class At>
    // `last` is the column of the character a combining mark joins, or -1.
    void paintRun(std::int64_t y, std::int64_t x, const Clip &clip, std::size_t count, At at,
                  std::int64_t last = -1) {
        if (y < clip.y0 || y >= clip.y1)
            return;
        PackedCell *row = grid_.cells.data() + y * grid_.width;
        for (std::size_t i = 0; i < count; ++i) {
            Cell cell = at(i);
            char32_t c = cell.ch;
            int width;
            if (c < 0x7F && c >= 0x20) {
                width = 1;
            } else {
                c = visibleChar(c);
                if (isBidiControl(c))
                    continue;
                width = charColumns(c);
            }
            if (width == 0) {
                if (last >= 0)
                    addMark(row[last], c);
                continue;
            }
            if (x >= clip.x1)
                break;
            last = -1;
            if (width == 1) {
                if (x >= clip.x0) {
                    put(row, x, c, cell.look, 1);
                    last = x;
                }
            } else if (x >= clip.x0 && x + 1 < clip.x1) {
                put(row, x, c, cell.look, 2);
                last = x;
            } else if (x >= clip.x0) {
                put(row, x, U' ', cell.look, 1); // no room for the second half
            } else if (x + 1 == clip.x0) {
                put(row, x + 1, U' ', cell.look, 1); // first half clipped away
            }
            x += width;
        }
    }

    void paintTextRow(std::int64_t y, std::int64_t x, const Clip &clip, const ImageNode &n,
                      const ImageNode::Row &row, std::uint64_t look) {
        const std::string_view bytes = std::string_view(n.utf8).substr(0, row.end);
        const auto chars = static_cast<std::size_t>(row.chars);
        const std::size_t count = chars + static_cast<std::size_t>(row.pad);
        // The leading printable ASCII characters (and the blanks after them when that is the
        // whole text) that fall inside the clip take one cell each: they are written in one
        // loop, and only the cells at the two ends can split a wide character.
        const std::size_t ascii = printableAsciiPrefix(bytes.data() + row.begin, chars);
        std::size_t fast = ascii == chars ? count : ascii;
        std::int64_t last = -1;
        if (x >= clip.x0 && fast > 0 && x < clip.x1 && y >= clip.y0 && y < clip.y1) {
            fast = std::min(fast, static_cast<std::size_t>(clip.x1 - x));
            PackedCell *cells = grid_.cells.data() + y * grid_.width;
            const auto end = x + static_cast<std::int64_t>(fast);
            if (cells[x].width() == 0)
                blankOut(cells[x - 1]);
            if (cells[end - 1].width() == 2)
                blankOut(cells[end]);
            const char *text = bytes.data() + row.begin;
            PackedCell *out = cells + x;
            const std::size_t copied = std::min(fast, chars);
            for (std::size_t i = 0; i < copied; ++i)
                out[i] = PackedCell::make(static_cast<unsigned char>(text[i]), 1, look);
            // The blanks after the text, copied from a run of them.
            if (fast > copied) {
                const PackedCell blank = PackedCell::make(U' ', 1, look);
                if (blanks_.empty() || !(blanks_.front() == blank) || blanks_.size() < fast - copied)
                    blanks_.assign(std::max(fast - copied, blanks_.size()), blank);
                std::memcpy(static_cast<void *>(out + copied), blanks_.data(),
                            (fast - copied) * sizeof(PackedCell));
            }
            x = end;
            last = end - 1;
        } else {
            fast = 0;
        }
        std::size_t at = row.begin + std::min(fast, chars); // read in order, one index at a time
        paintRun(
            y, x, clip, count - fast,
            [&](std::size_t k) {
                if (k + fast >= chars)
                    return Cell{U' ', look};
                auto b = static_cast<unsigned char>(bytes[at]);
                if (b < 0x80) {
                    ++at;
                    return Cell{b, look};
                }
                auto [c, length] = utf8DecodeAt(bytes, at);
                at += length;
                return Cell{c, look};
            },
            last);
    }

    CellGrid &grid_;
    std::vector<Frame> stack_;
    std::vector<PackedCell> blanks_; // a run of blanks in the attribute last padded with
};

} // namespace

void rasteriseInto(const TermPicture &picture, CellGrid &grid) {
    grid.width = std::max<std::int64_t>(0, grid.width);
    grid.height = std::max<std::int64_t>(0, grid.height);
    const auto total = static_cast<std::size_t>(grid.width * grid.height);
    grid.cells.resize(total);
    grid.marks.clear();
    // Blanks: one row cell by cell, the rest copied in doubling blocks, which memcpy moves
    // several times faster than a loop of stores.
    const std::size_t first = std::min(total, static_cast<std::size_t>(grid.width));
    std::fill_n(grid.cells.data(), first, PackedCell());
    for (std::size_t done = first; done < total;) {
        const std::size_t n = std::min(done, total - done);
        std::memcpy(static_cast<void *>(grid.cells.data() + done), grid.cells.data(),
                    n * sizeof(PackedCell));
        done += n;
    }
    Painter painter(grid);
    for (auto layer = picture.layers.rbegin(); layer != picture.layers.rend(); ++layer)
        if (layer->node())
            painter.paint(layer->node().get());
}

CellGrid rasterise(const TermPicture &picture, std::int64_t width, std::int64_t height) {
    CellGrid grid;
    grid.width = width;
    grid.height = height;
    rasteriseInto(picture, grid);
    return grid;
}

} // namespace korvel
