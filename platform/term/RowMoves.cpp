// Row moves are planned in three steps. Rows are compared in place first: a frame with
// fewer than three changed rows has nothing worth moving. Then a signature of each row (a hash of
// its first cells and of two others) proposes shifts: each changed row of the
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
// A row is costed in place up to this many bytes more than moved only: any more makes the
// move no more worth it.
constexpr std::int64_t kMatchLimit = 32;
// How many of the best-voted shifts are costed.
constexpr int kShiftsTried = 2;

std::uint64_t rowSignature(const PackedCell *row, std::int64_t width) {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](const PackedCell &c) { h = (h ^ c.bits()) * 1099511628211ULL; };
    // The first cells, where most rows differ, read together; two more further on.
    const std::int64_t head = std::min<std::int64_t>(width, 8);
    for (std::int64_t x = 0; x < head; ++x)
        mix(row[x]);
    if (width > head)
        mix(row[head + (width - head) / 3]);
    if (width > head + 1)
        mix(row[head + 2 * (width - head) / 3]);
    return h;
}

bool sameBits(const PackedCell *a, const PackedCell *b, std::int64_t width) {
    return std::memcmp(static_cast<const void *>(a), static_cast<const void *>(b),
                       static_cast<std::size_t>(width) * sizeof(PackedCell)) == 0;
}

// The rows of a grid, with their signatures.
struct Rows {
    const CellGrid &grid;
    std::vector<std::uint64_t> signatures;

    explicit Rows(const CellGrid &g) : grid(g) {
        signatures.reserve(static_cast<std::size_t>(g.height));
        for (std::int64_t r = 0; r < g.height; ++r)
            signatures.push_back(rowSignature(at(r), g.width));
    }
    [[nodiscard]] const PackedCell *at(std::int64_t r) const { return grid.row(r); }
    [[nodiscard]] std::uint64_t signature(std::int64_t r) const {
        return signatures[static_cast<std::size_t>(r)];
    }
};

// The shifts that rows which moved as a whole vote for, the most voted first.
std::vector<std::int64_t> proposedShifts(const Rows &shown, const Rows &next,
                                         const std::vector<std::uint8_t> &same) {
    const std::int64_t height = next.grid.height;
    std::vector<std::pair<std::uint64_t, std::int64_t>> before;
    before.reserve(static_cast<std::size_t>(height));
    for (std::int64_t q = 0; q < height; ++q)
        before.emplace_back(shown.signature(q), q);
    std::sort(before.begin(), before.end());
    std::vector<std::int64_t> votes(static_cast<std::size_t>(2 * height + 1), 0);
    for (std::int64_t r = 0; r < height; ++r) {
        if (same[static_cast<std::size_t>(r)])
            continue;
        auto [lo, hi] = std::equal_range(
            before.begin(), before.end(), std::make_pair(next.signature(r), std::int64_t{0}),
            [](const auto &a, const auto &b) { return a.first < b.first; });
        // A signature many rows share (blank rows, say) says nothing of where a row went.
        if (hi - lo == 1 && lo->second != r)
            ++votes[static_cast<std::size_t>(lo->second - r + height)];
    }
    std::vector<std::int64_t> shifts;
    for (int k = 0; k < kShiftsTried; ++k) {
        auto best = std::max_element(votes.begin(), votes.end());
        if (*best == 0 || (k > 0 && *best < 2))
            break;
        shifts.push_back(best - votes.begin() - height);
        *best = 0;
    }
    return shifts;
}

// The cheapest moves with one shift, and what they save (negative) on drawing every row in
// place.
struct Plan {
    std::vector<RowMove> moves;
    std::int64_t saving = 0;
    std::vector<std::int64_t> moved; // each row's cost drawn over the row the shift brings
};

class Planner {
public:
    Planner(const Rows &shown, const Rows &next, const std::vector<std::uint8_t> &same,
            const RowMoveCost &cost)
        : shown_(shown), next_(next), same_(same), cost_(cost), width_(next.grid.width),
          height_(next.grid.height), inPlace_(static_cast<std::size_t>(height_), -1),
          inPlaceLimit_(static_cast<std::size_t>(height_), 0),
          overBlank_(static_cast<std::size_t>(height_), -1) {
        blank_.assign(static_cast<std::size_t>(width_), PackedCell());
    }

    Plan plan(std::int64_t shift) {
        const std::int64_t n = std::abs(shift);
        const auto rows = static_cast<std::size_t>(height_);
        // moved[r]: row r drawn over the row the shift brings there.
        std::vector<std::int64_t> moved(rows, kRowLimit), place(rows, 0);
        std::vector<std::uint8_t> gains(rows, 0);
        for (std::int64_t r = 0; r < height_; ++r) {
            const auto i = static_cast<std::size_t>(r);
            const std::int64_t from = r + shift;
            if (from >= 0 && from < height_) {
                // A row that differs in its marks alone still costs something.
                moved[i] = shown_.signature(from) == next_.signature(r) &&
                                   sameRowShown(shown_.grid, from, next_.grid, r)
                               ? 0
                               : std::max<std::int64_t>(
                                     1, rowDrawCost(shown_.at(from), next_.at(r), width_, kRowLimit));
            }
            // In place, a row needs only be known to cost that much more than moved.
            place[i] = inPlace(r, std::min(kRowLimit, moved[i] + kMatchLimit));
            gains[i] = moved[i] < place[i];
        }
        // Runs of rows that gain from the shift.
        std::vector<std::pair<std::int64_t, std::int64_t>> runs;
        for (std::int64_t r = 0; r < height_; ++r)
            if (gains[static_cast<std::size_t>(r)]) {
                if (!runs.empty() && runs.back().second == r - 1)
                    runs.back().second = r;
                else
                    runs.emplace_back(r, r);
            }
        // A move starts where a run starts (moving up) or ends where one ends (moving down);
        // its moved rows reach into a run beyond, up to that run's end or to a row that the
        // move does not bring exactly; the rows it leaves are blank.
        auto inexact = [&](std::int64_t r) {
            return r >= 0 && r < height_ && moved[static_cast<std::size_t>(r)] > 0;
        };
        auto reachesTo = [&](std::int64_t e, std::int64_t runEnd) {
            return e == runEnd || inexact(e) || inexact(shift > 0 ? e + 1 : e - 1);
        };
        // Each row's cost in place, moved and over a blank row, summed from the top. Rows are
        // costed over a blank row (which reads them) only where some move leaves them blank:
        // below the moved rows when moving up, above them when moving down.
        std::vector<std::int64_t> blankFrom(rows + 1, 0); // + where such rows start, - end
        for (const auto &[first, second] : runs)
            for (std::int64_t e = first; e <= second; ++e)
                if (reachesTo(e, shift > 0 ? second : first)) {
                    ++blankFrom[static_cast<std::size_t>(shift > 0 ? e + 1 : e - n)];
                    --blankFrom[static_cast<std::size_t>(shift > 0 ? e + n + 1 : e)];
                }
        std::vector<std::int64_t> sumPlace(1, 0), sumMoved(1, 0), sumBlank(1, 0);
        std::int64_t blankHere = 0;
        for (std::int64_t r = 0; r < height_; ++r) {
            const auto i = static_cast<std::size_t>(r);
            blankHere += blankFrom[i];
            sumPlace.push_back(sumPlace.back() + place[i]);
            sumMoved.push_back(sumMoved.back() + moved[i]);
            sumBlank.push_back(sumBlank.back() + (blankHere > 0 ? overBlank(r) : 0));
        }
        auto range = [](const std::vector<std::int64_t> &sum, std::int64_t a, std::int64_t b) {
            return sum[static_cast<std::size_t>(b + 1)] - sum[static_cast<std::size_t>(a)];
        };
        struct Option {
            RowMove move;
            std::int64_t cost;
        };
        std::vector<std::vector<Option>> startingAt(rows);
        for (std::size_t k = 0; k < runs.size(); ++k)
            for (std::size_t j = 0; j < runs.size(); ++j) {
                if (shift > 0 ? j < k : j > k)
                    continue;
                for (std::int64_t e = runs[j].first; e <= runs[j].second; ++e) {
                    if (!reachesTo(e, shift > 0 ? runs[j].second : runs[j].first))
                        continue;
                    RowMove m;
                    std::int64_t draw = 0;
                    if (shift > 0) {
                        m = RowMove{runs[k].first, e + n, shift};
                        draw = range(sumMoved, m.top, e) + range(sumBlank, e + 1, m.bottom);
                    } else {
                        m = RowMove{e - n, runs[k].second, shift};
                        draw = range(sumBlank, m.top, e - 1) + range(sumMoved, e, m.bottom);
                    }
                    const std::int64_t terminal = cost_(m);
                    if (terminal >= 0)
                        startingAt[static_cast<std::size_t>(m.top)].push_back(
                            {m, terminal + draw - range(sumPlace, m.top, m.bottom)});
                }
            }
        // The cheapest set of disjoint moves, row by row.
        std::vector<std::int64_t> best(rows + 1, std::numeric_limits<std::int64_t>::max());
        std::vector<const Option *> via(rows + 1, nullptr);
        best[0] = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            if (best[r] < best[r + 1]) {
                best[r + 1] = best[r];
                via[r + 1] = nullptr;
            }
            for (const Option &o : startingAt[r]) {
                const auto end = static_cast<std::size_t>(o.move.bottom + 1);
                if (best[r] + o.cost < best[end]) {
                    best[end] = best[r] + o.cost;
                    via[end] = &o;
                }
            }
        }
        Plan p;
        p.saving = best[rows];
        p.moved = std::move(moved);
        for (std::size_t r = rows; r > 0;) {
            if (!via[r]) {
                --r;
                continue;
            }
            p.moves.push_back(via[r]->move);
            r = static_cast<std::size_t>(via[r]->move.top);
        }
        std::reverse(p.moves.begin(), p.moves.end());
        return p;
    }

    std::int64_t overBlank(std::int64_t r) {
        std::int64_t &c = overBlank_[static_cast<std::size_t>(r)];
        if (c < 0)
            c = rowDrawCost(blank_.data(), next_.at(r), width_, kRowLimit);
        return c;
    }

private:
    std::int64_t inPlace(std::int64_t r, std::int64_t limit) {
        const auto i = static_cast<std::size_t>(r);
        // A value below the limit it was counted to is exact.
        if (inPlace_[i] < 0 || (inPlace_[i] >= inPlaceLimit_[i] && limit > inPlaceLimit_[i])) {
            inPlace_[i] = same_[i] ? 0
                                   : std::max<std::int64_t>(
                                         1, rowDrawCost(shown_.at(r), next_.at(r), width_, limit));
            inPlaceLimit_[i] = limit;
        }
        return std::min(inPlace_[i], limit);
    }

    const Rows &shown_, &next_;
    const std::vector<std::uint8_t> &same_;
    const RowMoveCost &cost_;
    std::int64_t width_, height_;
    std::vector<std::int64_t> inPlace_, inPlaceLimit_, overBlank_;
    std::vector<PackedCell> blank_;
};

} // namespace

std::int64_t rowDrawCost(const PackedCell *before, const PackedCell *after, std::int64_t width,
                         std::int64_t limit) {
    std::int64_t cost = 0;
    std::int64_t end = -1; // after the last cell written
    std::uint64_t attr = ~std::uint64_t{0};
    for (std::int64_t x = 0; x < width; ++x) {
        if (before[x] == after[x]) {
            // Where a stretch of equal cells starts, the rest of the row is often equal.
            if (x == end && sameBits(before + x, after + x, width - x))
                break;
            continue;
        }
        const PackedCell &c = after[x];
        const std::int64_t gap = x - end;
        cost += end >= 0 && gap <= kBridgeCells ? gap : kJumpBytes;
        if (c.attrBits() != attr) {
            cost += kAttrBytes;
            attr = c.attrBits();
        }
        cost += c.ch() < 0x80 ? 1 : 3;
        end = x + 1;
        if (cost >= limit)
            return limit;
    }
    return cost;
}

RowPlan planRowMoves(const CellGrid &shown, const CellGrid &next, const RowMoveCost &cost) {
    const std::int64_t width = next.width, height = next.height;
    RowPlan plan;
    if (height < 1 || width < 1 || shown.width != width || shown.height != height)
        return plan;
    std::vector<std::uint8_t> &same = plan.unchanged;
    same.resize(static_cast<std::size_t>(height));
    std::int64_t changed = 0;
    for (std::int64_t r = 0; r < height; ++r) {
        same[static_cast<std::size_t>(r)] = sameRowShown(shown, r, next, r);
        changed += same[static_cast<std::size_t>(r)] ? 0 : 1;
    }
    // A move leaves a row to draw and brings one it need not draw; with the status line
    // that changes with nearly every key, fewer changed rows than three have nothing to gain.
    if (changed < 3)
        return plan;
    const Rows before(shown), after(next);
    const std::vector<std::int64_t> shifts = proposedShifts(before, after, same);
    Planner planner(before, after, same, cost);
    Plan best;
    for (std::int64_t shift : shifts) {
        Plan p = planner.plan(shift);
        if (p.saving < best.saving)
            best = std::move(p);
    }
    std::vector<std::uint8_t> unchanged = same;
    for (const RowMove &m : best.moves) {
        const std::int64_t n = std::abs(m.shift);
        for (std::int64_t r = m.top; r <= m.bottom; ++r) {
            const bool vacated = m.shift > 0 ? r > m.bottom - n : r < m.top + n;
            unchanged[static_cast<std::size_t>(r)] =
                (vacated ? planner.overBlank(r) : best.moved[static_cast<std::size_t>(r)]) == 0;
        }
    }
    plan.moves = std::move(best.moves);
    plan.unchanged = std::move(unchanged);
    return plan;
}

} // namespace korvel
