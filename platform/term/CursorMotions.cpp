// The lengths of a terminal's cursor motions, and the shortest way from one cell to another.
#include "platform/term/CursorMotions.hpp"

#include <cstdlib>

namespace korvel {
namespace {

// Single steps are repeated up to this many times.
constexpr std::int64_t kMaxSteps = 4;

// A line feed may also return the carriage (the driver's onlcr), so it is no motion here.
std::string step(const std::string &cap) {
    // An empty string marks the step as unavailable, since plan skips steps of zero length.
    return cap.find('\n') == std::string::npos ? cap : std::string();
}

} // namespace

// The number beside each parameterized capability matches how many values plan and emit pass it:
// row and column for cup_, one value for the others.
CursorMotions::CursorMotions(const TermCaps &caps)
    : cup_(caps.cup, 2), cub_(caps.cub, 1), cuf_(caps.cuf, 1), cuu_(caps.cuu, 1),
      cud_(caps.cud, 1), hpa_(caps.hpa, 1), vpa_(caps.vpa, 1), home_(caps.home),
      cub1_(step(caps.cub1)), cuf1_(step(caps.cuf1)), cuu1_(step(caps.cuu1)),
      cud1_(step(caps.cud1)), cr_(step(caps.cr)) {}

// Picks the motion with the fewest bytes without writing anything. A result of kind None means
// that no usable motion was found, unlike Stay, which means the cursor is already there.
CursorMotions::Motion CursorMotions::plan(bool known, std::int64_t fromColumn,
                                          std::int64_t fromRow, std::int64_t column,
                                          std::int64_t row) const {
    using Kind = Motion::Kind;
    using Step = Motion::Step;
    Motion best;
    if (known && column == fromColumn && row == fromRow)
        return Motion{Kind::Stay, Step::None, Step::None, 0};
    auto offer = [&best](Kind kind, Step v, Step h, std::size_t bytes) {
        // Zero bytes means unavailable. The strict comparison lets the earlier offer win a tie, so
        // an absolute move is preferred to parts of equal length.
        if (bytes > 0 && (best.kind == Kind::None || bytes < best.bytes))
            best = Motion{kind, v, h, bytes};
    };
    offer(Kind::Whole, Step::None, Step::None, cup_.size(row, column));
    if (column == 0 && row == 0)
        offer(Kind::Home, Step::None, Step::None, home_.size());
    // Without a known start there is no distance to measure, so just the whole-position and home
    // motions can compete.
    if (!known)
        return best;
    // The shortest vertical part that keeps the column, then the shortest horizontal part.
    struct Part {
        Step step = Step::None;
        std::size_t bytes = 0;
        void offer(Step s, std::size_t b) {
            if (b > 0 && (step == Step::None || b < bytes))
                *this = Part{s, b};
        }
    };
    // Along one axis: single steps, a counted step, or the absolute row or column.
    auto along = [](Part &p, std::int64_t d, const std::string &forward, const std::string &back,
                    const ParamCap &more, const ParamCap &less, const ParamCap &absolute,
                    std::int64_t to) {
        // Moving back 3 cells with a one-byte back step costs 3 bytes, which beats a counted step
        // of 4. The counted step takes the distance, the absolute one the target.
        const auto n = static_cast<std::size_t>(std::abs(d));
        const std::size_t one = (d > 0 ? forward : back).size();
        if (one > 0 && n <= kMaxSteps)
            p.offer(Step::Ones, n * one);
        p.offer(Step::Count, (d > 0 ? more : less).size(std::abs(d)));
        p.offer(Step::Absolute, absolute.size(to));
    };
    Part v, h;
    const std::int64_t dy = row - fromRow, dx = column - fromColumn;
    if (dy != 0) {
        along(v, dy, cud1_, cuu1_, cud_, cuu_, vpa_, row);
        // If one axis has to change and nothing can move it, parts cannot reach the target, so the
        // best motion so far stands.
        if (v.step == Step::None)
            return best;
    }
    if (dx != 0) {
        along(h, dx, cuf1_, cub1_, cuf_, cub_, hpa_, column);
        const std::size_t cr = cr_.size();
        if (cr > 0 && column == 0)
            h.offer(Step::Return, cr);
        // A carriage return puts the cursor in column 0, from where the distance is the column
        // itself. From column 70 to 2, a one-byte return and one-byte forward steps take 3 bytes.
        if (cr > 0 && column > 0) {
            if (!cuf1_.empty() && column <= kMaxSteps)
                h.offer(Step::ReturnOnes, cr + static_cast<std::size_t>(column) * cuf1_.size());
            // The check is needed because the return's own bytes would make the sum nonzero even
            // with no counted step.
            if (cuf_.present())
                h.offer(Step::ReturnCount, cr + cuf_.size(column));
        }
        if (h.step == Step::None)
            return best;
    }
    offer(Kind::Parts, v.step, h.step, v.bytes + h.bytes);
    return best;
}

// Appends the bytes of a planned motion to out. The motion stores which steps to use but no
// distances, so the positions must be the ones given to plan.
void CursorMotions::emit(const Motion &m, std::int64_t fromColumn, std::int64_t fromRow,
                         std::int64_t column, std::int64_t row, std::string &out) const {
    using Step = Motion::Step;
    switch (m.kind) {
    case Motion::Kind::None:
    case Motion::Kind::Stay:
        return;
    case Motion::Kind::Whole:
        cup_.append(out, row, column);
        return;
    case Motion::Kind::Home:
        out += home_;
        return;
    case Motion::Kind::Parts:
        break;
    }
    // Along one axis: single steps, a counted step, or the absolute row or column.
    auto along = [&out](Step step, std::int64_t d, const std::string &forward,
                        const std::string &back, const ParamCap &more, const ParamCap &less,
                        const ParamCap &absolute, std::int64_t to) {
        // A step of None matches no branch and appends nothing, which covers an axis that does not
        // move.
        if (step == Step::Ones)
            appendRepeated(out, d > 0 ? forward : back, std::abs(d));
        else if (step == Step::Count)
            (d > 0 ? more : less).append(out, std::abs(d));
        else if (step == Step::Absolute)
            absolute.append(out, to);
    };
    along(m.vertical, row - fromRow, cud1_, cuu1_, cud_, cuu_, vpa_, row);
    if (m.horizontal == Step::Return) {
        out += cr_;
    } else if (m.horizontal == Step::ReturnOnes || m.horizontal == Step::ReturnCount) {
        out += cr_;
        // After the return the distance is column, which is positive, so the forward capabilities
        // are used. The combined step is mapped to its plain form because the helper handles just
        // those: column 3 with ReturnOnes gives the return and three forward steps.
        along(m.horizontal == Step::ReturnOnes ? Step::Ones : Step::Count, column, cuf1_,
              cub1_, cuf_, cub_, hpa_, column);
    } else {
        along(m.horizontal, column - fromColumn, cuf1_, cub1_, cuf_, cub_, hpa_, column);
    }
}

} // namespace korvel
