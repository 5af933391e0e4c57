// The cursor motions a terminal offers, and the shortest of them from one place to another,
// chosen by their lengths alone: the capabilities are read once, and no candidate is built.
#pragma once

#include "platform/term/TermCaps.hpp"

#include <cstdint>
#include <string>

namespace korvel {

class CursorMotions {
public:
    // A cursor motion: one absolute motion, or a vertical part and then a horizontal part.
    struct Motion {
        // None: no way there; Stay: there already.
        enum class Kind : std::uint8_t { None, Stay, Whole, Home, Parts } kind = Kind::None;
        enum class Step : std::uint8_t { None, Ones, Count, Absolute, Return, ReturnOnes,
                                         ReturnCount };
        Step vertical = Step::None, horizontal = Step::None;
        std::size_t bytes = 0;
    };

    explicit CursorMotions(const TermCaps &caps);

    // The shortest motion from (fromColumn, fromRow) to (column, row); `known` false: from
    // a place that is not known, so an absolute motion.
    [[nodiscard]] Motion plan(bool known, std::int64_t fromColumn, std::int64_t fromRow,
                              std::int64_t column, std::int64_t row) const;
    void emit(const Motion &m, std::int64_t fromColumn, std::int64_t fromRow, std::int64_t column,
              std::int64_t row, std::string &out) const;
    [[nodiscard]] const ParamCap &cup() const { return cup_; }

private:
    ParamCap cup_, cub_, cuf_, cuu_, cud_, hpa_, vpa_;
    // Home, and the single steps that can serve as motions (empty: not usable).
    std::string home_, cub1_, cuf1_, cuu1_, cud1_, cr_;
};

// Appends `step` `times` times: single steps, and lines inserted or deleted one by one.
inline void appendRepeated(std::string &out, const std::string &step, std::int64_t times) {
    for (std::int64_t i = 0; i < times; ++i)
        out += step;
}

} // namespace korvel
