// The lengths of a terminal's cursor motions, and the shortest way from one cell to another.
#include "platform/term/CursorMotions.hpp"

#include <cstdlib>

namespace korvel {
namespace {

// Single steps are repeated up to this many times.
constexpr std::int64_t kMaxSteps = 4;

// A line feed may also return the carriage (the driver's onlcr), so it is no motion here.
std::string step(const std::string &cap) {
    return cap.find('\n') == std::string::npos ? cap : std::string();
}

void repeat(std::string &out, const std::string &step, std::int64_t times) {
    for (std::int64_t i = 0; i < times; ++i)
        out += step;
}

} // namespace

CursorMotions::CursorMotions(const TermCaps &caps)
    : cup_(caps.cup, 2), cub_(caps.cub, 1), cuf_(caps.cuf, 1), cuu_(caps.cuu, 1),
      cud_(caps.cud, 1), hpa_(caps.hpa, 1), vpa_(caps.vpa, 1), home_(caps.home),
      cub1s_(step(caps.cub1)), cuf1s_(step(caps.cuf1)), cuu1s_(step(caps.cuu1)),
      cud1s_(step(caps.cud1)), crs_(step(caps.cr)), cub1_(cub1s_.size()), cuf1_(cuf1s_.size()),
      cuu1_(cuu1s_.size()), cud1_(cud1s_.size()), cr_(crs_.size()) {}

CursorMotions::Motion CursorMotions::plan(bool known, std::int64_t fromColumn,
                                          std::int64_t fromRow, std::int64_t column,
                                          std::int64_t row) const {
    using Kind = Motion::Kind;
    using Step = Motion::Step;
    Motion best;
    if (known && column == fromColumn && row == fromRow)
        return Motion{Kind::Stay, Step::None, Step::None, 0};
    auto offer = [&best](Kind kind, Step v, Step h, std::size_t bytes) {
        if (bytes > 0 && (best.kind == Kind::None || bytes < best.bytes))
            best = Motion{kind, v, h, bytes};
    };
    offer(Kind::Whole, Step::None, Step::None, cup_.size(row, column));
    if (column == 0 && row == 0)
        offer(Kind::Home, Step::None, Step::None, home_.size());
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
    auto along = [](Part &p, std::int64_t d, std::size_t forward, std::size_t back,
                    const ParamCap &more, const ParamCap &less, const ParamCap &absolute,
                    std::int64_t to) {
        const auto n = static_cast<std::size_t>(std::abs(d));
        const std::size_t one = d > 0 ? forward : back;
        if (one > 0 && n <= kMaxSteps)
            p.offer(Step::Ones, n * one);
        p.offer(Step::Count, (d > 0 ? more : less).size(std::abs(d)));
        p.offer(Step::Absolute, absolute.size(to));
    };
    Part v, h;
    const std::int64_t dy = row - fromRow, dx = column - fromColumn;
    if (dy != 0) {
        along(v, dy, cud1_, cuu1_, cud_, cuu_, vpa_, row);
        if (v.step == Step::None)
            return best;
    }
    if (dx != 0) {
        along(h, dx, cuf1_, cub1_, cuf_, cub_, hpa_, column);
        if (cr_ > 0 && column == 0)
            h.offer(Step::Return, cr_);
        if (cr_ > 0 && column > 0) {
            if (cuf1_ > 0 && column <= kMaxSteps)
                h.offer(Step::ReturnOnes, cr_ + static_cast<std::size_t>(column) * cuf1_);
            if (cuf_.present())
                h.offer(Step::ReturnCount, cr_ + cuf_.size(column));
        }
        if (h.step == Step::None)
            return best;
    }
    offer(Kind::Parts, v.step, h.step, v.bytes + h.bytes);
    return best;
}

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
        if (step == Step::Ones)
            repeat(out, d > 0 ? forward : back, std::abs(d));
        else if (step == Step::Count)
            (d > 0 ? more : less).append(out, std::abs(d));
        else if (step == Step::Absolute)
            absolute.append(out, to);
    };
    along(m.vertical, row - fromRow, cud1s_, cuu1s_, cud_, cuu_, vpa_, row);
    if (m.horizontal == Step::Return) {
        out += crs_;
    } else if (m.horizontal == Step::ReturnOnes || m.horizontal == Step::ReturnCount) {
        out += crs_;
        along(m.horizontal == Step::ReturnOnes ? Step::Ones : Step::Count, column, cuf1s_,
              cub1s_, cuf_, cub_, hpa_, column);
    } else {
        along(m.horizontal, column - fromColumn, cuf1s_, cub1s_, cuf_, cub_, hpa_, column);
    }
}

} // namespace korvel
