// Row moves are planned in three steps. Rows are compared in place first: a frame with
// fewer than two changed rows has nothing to move. Then a signature of each row (a hash of
// its first cells and of a spread of the others) proposes shifts: each changed row of the
// next frame whose signature only one row of the shown frame has votes for the distance
// between them. Last, for the best-voted shifts, the rows to move are chosen by the
// estimated bytes of drawing each row in place, moved, or over a blank row, plus what the
// terminal takes for each move.
#include "platform/term/RowMoves.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvel {
namespace {

// Estimates, in bytes: a cursor jump, an attribute change, and how many unchanged cells
// the writer rewrites rather than jumping over them.
constexpr std::int64_t kJumpBytes = 6;
constexpr std::int64_t kAttrBytes = 7;
constexpr std::int64_t kBridgeCells = 4;
// Rows are costed up to this many bytes: past it a row is simply expensive, and reading
// the rest of it would not change the plan.
constexpr std::int64_t kRowLimit = 160;
// How many of the best-voted shifts are costed.
constexpr int kShiftsTried = 2;

std::uint64_t colourCode(const std::optional<CellColor> &c) {
    return c ? 1u + c->value + (static_cast<unsigned>(c->kind) << 8) : 0u;
}

std::uint64_t rowSignature(const ScreenCell *row, std::int64_t width) {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](const ScreenCell &c) {
        const std::uint64_t v = c.ch ^ (std::uint64_t{c.width} << 21) ^
                                (std::uint64_t{c.marks[0]} << 24) ^
                                (std::uint64_t{c.attr.style} << 45) ^
                                (colourCode(c.attr.fg) << 28) ^ (colourCode(c.attr.bg) << 54);
        h = (h ^ v) * 1099511628211ULL;
    };
    const std::int64_t head = std::min<std::int64_t>(width, 8);
    for (std::int64_t x = 0; x < head; ++x)
        mix(row[x]);
    const std::int64_t step = std::max<std::int64_t>(1, (width - head) / 16);
    for (std::int64_t x = head; x < width; x += step)
        mix(row[x]);
    return h;
}

bool sameRow(const ScreenCell *a, const ScreenCell *b, std::int64_t width) {
    // Rasterised grids hold no undefined bytes, so equal rows are one memcmp.
    return std::memcmp(static_cast<const void *>(a), static_cast<const void *>(b),
                       static_cast<std::size_t>(width) * sizeof(ScreenCell)) == 0 ||
           std::equal(a, a + width, b, sameCell);
}

// The shifts that rows which moved as a whole vote for, the most voted first.
std::vector<std::int64_t> proposedShifts(const CellGrid &shown, const CellGrid &next,
                                         const std::vector<std::uint8_t> &same) {
    const std::int64_t width = next.width, height = next.height;
    std::vector<std::pair<std::uint64_t, std::int64_t>> before;
    before.reserve(static_cast<std::size_t>(height));
    for (std::int64_t q = 0; q < height; ++q)
        before.emplace_back(rowSignature(&shown.cells[static_cast<std::size_t>(q * width)], width),
                            q);
    std::sort(before.begin(), before.end());
    std::vector<std::int64_t> votes(static_cast<std::size_t>(2 * height + 1), 0);
    for (std::int64_t r = 0; r < height; ++r) {
        if (same[static_cast<std::size_t>(r)])
            continue;
        const std::uint64_t sig =
            rowSignature(&next.cells[static_cast<std::size_t>(r * width)], width);
        auto [lo, hi] = std::equal_range(
            before.begin(), before.end(), std::make_pair(sig, std::int64_t{0}),
            [](const auto &a, const auto &b) { return a.first < b.first; });
        // A signature many rows share (blank rows, say) says nothing of where a row went.
        if (hi - lo == 1 && lo->second != r)
            ++votes[static_cast<std::size_t>(lo->second - r + height)];
    }
    std::vector<std::int64_t> shifts;
    for (int k = 0; k < kShiftsTried; ++k) {
        auto best = std::max_element(votes.begin(), votes.end());
        if (*best == 0)
            break;
        shifts.push_back(best - votes.begin() - height);
        *best = 0;
    }
    return shifts;
}

// The cheapest moves with one shift, and their total with the drawing of every row.
struct Plan {
    std::vector<RowMove> moves;
    std::int64_t total = std::numeric_limits<std::int64_t>::max();
};

class Planner {
public:
    Planner(const CellGrid &shown, const CellGrid &next, const std::vector<std::uint8_t> &same,
            const RowMoveCost &cost)
        : shown_(shown), next_(next), same_(same), cost_(cost), width_(next.width),
          height_(next.height), inPlace_(static_cast<std::size_t>(height_), -1),
          overBlank_(static_cast<std::size_t>(height_), -1) {
        blank_.assign(static_cast<std::size_t>(width_), ScreenCell{});
    }

    std::int64_t allInPlace() {
        std::int64_t total = 0;
        for (std::int64_t r = 0; r < height_; ++r)
            total += inPlace(r);
        return total;
    }

    Plan plan(std::int64_t shift) {
        const std::int64_t n = std::abs(shift);
        // moved[r]: row r drawn over the row the shift brings there.
        std::vector<std::int64_t> moved(static_cast<std::size_t>(height_), kRowLimit);
        std::vector<std::uint8_t> gains(static_cast<std::size_t>(height_), 0);
        for (std::int64_t r = 0; r < height_; ++r) {
            const std::int64_t from = r + shift;
            if (from < 0 || from >= height_)
                continue;
            const ScreenCell *before = row(shown_, from), *after = row(next_, r);
            moved[static_cast<std::size_t>(r)] =
                sameRow(before, after, width_) ? 0 : rowDrawCost(before, after, width_, kRowLimit);
            gains[static_cast<std::size_t>(r)] = moved[static_cast<std::size_t>(r)] < inPlace(r);
        }
        // Prefix sums: a row range's cost in O(1).
        std::vector<std::int64_t> sumPlace(1, 0), sumMoved(1, 0);
        for (std::int64_t r = 0; r < height_; ++r) {
            sumPlace.push_back(sumPlace.back() + inPlace(r));
            sumMoved.push_back(sumMoved.back() + moved[static_cast<std::size_t>(r)]);
        }
        auto range = [](const std::vector<std::int64_t> &sum, std::int64_t a, std::int64_t b) {
            return sum[static_cast<std::size_t>(b + 1)] - sum[static_cast<std::size_t>(a)];
        };
        auto blankRange = [&](std::int64_t a, std::int64_t b) {
            std::int64_t total = 0;
            for (std::int64_t r = a; r <= b; ++r)
                total += overBlank(r);
            return total;
        };
        // Runs of rows that gain from the shift.
        std::vector<std::pair<std::int64_t, std::int64_t>> runs;
        for (std::int64_t r = 0; r < height_; ++r)
            if (gains[static_cast<std::size_t>(r)]) {
                if (!runs.empty() && runs.back().second == r - 1)
                    runs.back().second = r;
                else
                    runs.emplace_back(r, r);
            }
        // A move starts where a run starts (moving up) or ends where one ends (moving down),
        // and its moved rows reach into any run beyond it; the rows it leaves are blank.
        struct Option {
            RowMove move;
            std::int64_t cost;
        };
        std::vector<Option> options;
        for (std::size_t k = 0; k < runs.size(); ++k)
            for (std::size_t j = 0; j < runs.size(); ++j) {
                if (shift > 0 ? j < k : j > k)
                    continue;
                for (std::int64_t e = runs[j].first; e <= runs[j].second; ++e) {
                    RowMove m;
                    std::int64_t draw = 0;
                    if (shift > 0) {
                        m = RowMove{runs[k].first, e + n, shift};
                        draw = range(sumMoved, m.top, e) + blankRange(e + 1, m.bottom);
                    } else {
                        m = RowMove{e - n, runs[k].second, shift};
                        draw = blankRange(m.top, e - 1) + range(sumMoved, e, m.bottom);
                    }
                    const std::int64_t terminal = cost_(m);
                    if (terminal >= 0)
                        options.push_back({m, terminal + draw - range(sumPlace, m.top, m.bottom)});
                }
            }
        // The cheapest set of disjoint moves, row by row.
        std::vector<std::int64_t> best(static_cast<std::size_t>(height_ + 1),
                                       std::numeric_limits<std::int64_t>::max());
        std::vector<int> via(static_cast<std::size_t>(height_ + 1), -1);
        best[0] = 0;
        for (std::int64_t r = 0; r < height_; ++r) {
            const std::int64_t here = best[static_cast<std::size_t>(r)];
            if (here == std::numeric_limits<std::int64_t>::max())
                continue;
            if (here < best[static_cast<std::size_t>(r + 1)]) {
                best[static_cast<std::size_t>(r + 1)] = here;
                via[static_cast<std::size_t>(r + 1)] = -1;
            }
            for (std::size_t o = 0; o < options.size(); ++o) {
                if (options[o].move.top != r)
                    continue;
                const auto end = static_cast<std::size_t>(options[o].move.bottom + 1);
                if (here + options[o].cost < best[end]) {
                    best[end] = here + options[o].cost;
                    via[end] = static_cast<int>(o);
                }
            }
        }
        Plan p;
        p.total = best[static_cast<std::size_t>(height_)] + allInPlace();
        for (std::int64_t r = height_; r > 0;) {
            const int o = via[static_cast<std::size_t>(r)];
            if (o < 0) {
                --r;
                continue;
            }
            p.moves.push_back(options[static_cast<std::size_t>(o)].move);
            r = options[static_cast<std::size_t>(o)].move.top;
        }
        std::reverse(p.moves.begin(), p.moves.end());
        return p;
    }

private:
    const ScreenCell *row(const CellGrid &g, std::int64_t r) const {
        return &g.cells[static_cast<std::size_t>(r * width_)];
    }
    std::int64_t inPlace(std::int64_t r) {
        std::int64_t &c = inPlace_[static_cast<std::size_t>(r)];
        if (c < 0)
            c = same_[static_cast<std::size_t>(r)]
                    ? 0
                    : rowDrawCost(row(shown_, r), row(next_, r), width_, kRowLimit);
        return c;
    }
    std::int64_t overBlank(std::int64_t r) {
        std::int64_t &c = overBlank_[static_cast<std::size_t>(r)];
        if (c < 0)
            c = rowDrawCost(blank_.data(), row(next_, r), width_, kRowLimit);
        return c;
    }

    const CellGrid &shown_, &next_;
    const std::vector<std::uint8_t> &same_;
    const RowMoveCost &cost_;
    std::int64_t width_, height_;
    std::vector<std::int64_t> inPlace_, overBlank_;
    std::vector<ScreenCell> blank_;
};

} // namespace

std::int64_t rowDrawCost(const ScreenCell *before, const ScreenCell *after, std::int64_t width,
                         std::int64_t limit) {
    std::int64_t cost = 0;
    std::int64_t end = -1; // after the last cell written
    const TextAttr *attr = nullptr;
    for (std::int64_t x = 0; x < width; ++x) {
        if (sameCell(before[x], after[x]))
            continue;
        const ScreenCell &c = after[x];
        const std::int64_t gap = x - end;
        cost += end >= 0 && gap <= kBridgeCells ? gap : kJumpBytes;
        if (!attr || !sameAttr(*attr, c.attr)) {
            cost += kAttrBytes;
            attr = &c.attr;
        }
        cost += c.ch < 0x80 ? 1 : 3;
        end = x + 1;
        if (cost >= limit)
            return limit;
    }
    return cost;
}

std::vector<RowMove> planRowMoves(const CellGrid &shown, const CellGrid &next,
                                  const RowMoveCost &cost) {
    const std::int64_t width = next.width, height = next.height;
    if (height < 2 || width < 1 || shown.width != width || shown.height != height)
        return {};
    std::vector<std::uint8_t> same(static_cast<std::size_t>(height));
    std::int64_t changed = 0;
    for (std::int64_t r = 0; r < height; ++r) {
        const auto at = static_cast<std::size_t>(r * width);
        same[static_cast<std::size_t>(r)] = sameRow(&shown.cells[at], &next.cells[at], width);
        changed += same[static_cast<std::size_t>(r)] ? 0 : 1;
    }
    if (changed < 2)
        return {};
    const std::vector<std::int64_t> shifts = proposedShifts(shown, next, same);
    if (shifts.empty())
        return {};
    Planner planner(shown, next, same, cost);
    const std::int64_t stay = planner.allInPlace();
    Plan best;
    for (std::int64_t shift : shifts) {
        Plan p = planner.plan(shift);
        if (!p.moves.empty() && p.total < best.total)
            best = std::move(p);
    }
    if (best.total >= stay)
        return {};
    return best.moves;
}

} // namespace korvel
