// The compiled form behind a CompiledPattern; private to platform/regex.
#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include "platform/regex/CompiledPattern.hpp"

#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <string>

namespace korvel {

struct CompiledPattern::Compiled {
    std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code{nullptr, &pcre2_code_free};
    bool utf = true;            // matched as UTF-8; otherwise as bytes of `codeset`
    std::string codeset;        // the locale's encoding when the pattern was compiled
    bool emptyOnly = false;     // the empty pattern: an empty match at every position, nothing else
    bool canMatchEmpty = false; // some subject position may give an empty match
    // The pattern depends on where a search starts (\G, \K, backtracking verbs), so a scan
    // cannot resume at a later position than the engine itself would.
    bool startDependent = false;
    // Such a pattern compiled again with a callout before every item: matched over a whole
    // stretch in one engine call, it reaches one at every start position and after every
    // item, where the call can be abandoned once the search step's time is up.
    std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> watched{nullptr, &pcre2_code_free};
    // Characters before a search's start that lookbehinds and \b may inspect.
    std::int64_t lookbehind = 1;
};

template <class T, void (*Free)(T *)> struct Freer {
    void operator()(T *p) const { Free(p); }
};

// The engine's working memory for matching one pattern, with bounds on what one attempt may
// hold: the interpreter's frames and the JIT's stack.
struct MatchMemory {
    explicit MatchMemory(const pcre2_code *code);
    [[nodiscard]] bool ok() const { return data && context; }

    std::unique_ptr<pcre2_match_data, Freer<pcre2_match_data, pcre2_match_data_free>> data;
    std::unique_ptr<pcre2_match_context, Freer<pcre2_match_context, pcre2_match_context_free>>
        context;
    std::unique_ptr<pcre2_jit_stack, Freer<pcre2_jit_stack, pcre2_jit_stack_free>> stack;
};

} // namespace korvel
