// Regular expressions for the incremental search: compile a pattern once, then list every
// non-overlapping match in a subject as character offsets.
//
// Patterns are compiled multiline ("^" and "$" at every line). In a UTF-8 locale the pattern
// and subject are matched as UTF-8, so matches begin and end on character boundaries. In any
// other locale both are converted to the locale's encoding and matched as bytes; a pattern
// holding a character that encoding cannot represent does not compile, and such a character
// in the subject stands as one SUB byte (0x1A) that only "." or a class can match.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace korvel {

class CompiledPattern {
public:
    struct Compiled; // the PCRE2 code and how its subjects are encoded; defined in the .cpp
    explicit CompiledPattern(std::shared_ptr<const Compiled> compiled)
        : compiled_(std::move(compiled)) {}
    [[nodiscard]] const Compiled &compiled() const { return *compiled_; }

private:
    std::shared_ptr<const Compiled> compiled_;
};

// None when the pattern does not compile (or, outside UTF-8, cannot be encoded). The locale's
// encoding is read here, so the program must have called setlocale(LC_ALL, "") before.
[[nodiscard]] std::optional<CompiledPattern> compilePattern(std::string_view patternUtf8);

[[nodiscard]] int captureCount(const CompiledPattern &pattern);

struct PatternMatch {
    std::int64_t start = 0;  // characters before the match in the subject
    std::int64_t length = 0; // characters in the match
    bool operator==(const PatternMatch &) const = default;
};

// Every successive non-overlapping match from the subject's start, empty ones included. A
// pattern that exceeds the engine's backtracking limits ends the scan early: the matches
// found until then are returned, so a pathological pattern cannot freeze the caller.
[[nodiscard]] std::vector<PatternMatch> findAllMatches(const CompiledPattern &pattern,
                                                       std::string_view subjectUtf8);

} // namespace korvel
