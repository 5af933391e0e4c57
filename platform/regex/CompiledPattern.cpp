// Compiling patterns with PCRE2 and listing every match of one in a whole subject.
#include "platform/regex/CompiledPattern.hpp"

#include "platform/regex/PatternCode.hpp"
#include "platform/text/LocaleEncoding.hpp"
#include "platform/text/TextUtil.hpp"
#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace korvel {

namespace {

// Backtracking budget of one match attempt at one start position: far above what a search
// in a large file needs, low enough that nested repeats give up within a fraction of a second.
constexpr std::uint32_t kMatchLimit = 5'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
constexpr std::uint32_t kHeapLimitKiB = 8 * 1024;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 1024 * 1024;

// Turns increasing byte offsets of the matched bytes into character offsets of the subject in
// one forward walk, whatever the number of matches.
class OffsetWalker {
public:
    OffsetWalker(std::string_view bytes, bool utf, const std::vector<std::uint8_t> &charBytes)
        : bytes_(bytes), utf_(utf), charBytes_(charBytes) {}

    // Characters wholly before byte b; with roundUp, also the one that b falls inside.
    std::int64_t toChar(std::size_t b, bool roundUp) {
        if (utf_) {
            char_ += utf8Length(bytes_.substr(byte_, b - byte_));
            byte_ = b;
            return char_;
        }
        if (charBytes_.empty())
            return static_cast<std::int64_t>(b);
        while (static_cast<std::size_t>(char_) < charBytes_.size() &&
               byte_ + charBytes_[static_cast<std::size_t>(char_)] <= b) {
            byte_ += charBytes_[static_cast<std::size_t>(char_)];
            ++char_;
        }
        return char_ + (roundUp && b > byte_ ? 1 : 0);
    }

private:
    std::string_view bytes_;
    bool utf_;
    const std::vector<std::uint8_t> &charBytes_;
    std::size_t byte_ = 0;
    std::int64_t char_ = 0;
};

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t i = text.find(part); i != std::string_view::npos; i = text.find(part, i + 1))
        ++n;
    return n;
}

// What a scan over a long text in windows needs to know of the pattern, read from its text
// and the engine. The textual tests err on the safe side: an escaped "\\G" also counts.
void describe(CompiledPattern::Compiled &c, std::string_view pattern) {
    c.emptyOnly = pattern.empty();
    std::uint32_t matchEmpty = 0;
    pcre2_pattern_info(c.code.get(), PCRE2_INFO_MATCHEMPTY, &matchEmpty);
    c.canMatchEmpty = matchEmpty != 0;
    for (std::string_view marker :
         {"\\G", "\\K", "(*COMMIT", "(*PRUNE", "(*SKIP", "(*THEN", "(*NOTEMPTY"})
        c.startDependent = c.startDependent || occurrences(pattern, marker) > 0;
    // A lookbehind nested in another reaches back by the sum of their lengths.
    std::uint32_t longest = 0;
    pcre2_pattern_info(c.code.get(), PCRE2_INFO_MAXLOOKBEHIND, &longest);
    std::size_t nested = 0;
    for (std::string_view marker :
         {"(?<=", "(?<!", "(?<*", "(*plb:", "(*nlb:", "(*naplb:", "lookbehind:"})
        nested += occurrences(pattern, marker);
    c.lookbehind = static_cast<std::int64_t>(longest) *
                       static_cast<std::int64_t>(std::max<std::size_t>(nested, 1)) +
                   1;
}

} // namespace

MatchMemory::MatchMemory(const pcre2_code *code)
    : data(pcre2_match_data_create_from_pattern(code, nullptr)),
      context(pcre2_match_context_create(nullptr)),
      stack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr)) {
    if (!ok())
        return;
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKiB);
    // Without a stack of its own the JIT uses a small one on the machine stack.
    if (stack)
        pcre2_jit_stack_assign(context.get(), nullptr, stack.get());
}

std::optional<CompiledPattern> compilePattern(std::string_view patternUtf8) {
    auto compiled = std::make_shared<CompiledPattern::Compiled>();
    compiled->codeset = localeCodeset();
    compiled->utf = isUtf8Codeset(compiled->codeset);
    std::string pattern;
    // The offset limit only bounds how far one engine call looks for a start (MatchScanner).
    std::uint32_t options = PCRE2_MULTILINE | PCRE2_USE_OFFSET_LIMIT;
    if (compiled->utf) {
        pattern = std::string(patternUtf8);
        // Subjects are checked once per scan instead of by every match call (findAllMatches),
        // which is only sound while every match ends on a character boundary: "\C" (one byte)
        // could leave the next start inside a character, so it is refused.
        options |= PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C;
    } else {
        auto encoded = encodeStrict(compiled->codeset, patternUtf8);
        if (!encoded)
            return std::nullopt;
        pattern = std::move(*encoded);
    }
    auto compile = [&pattern](std::uint32_t with) {
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                         pattern.size(), with, &error, &errorOffset, nullptr);
        // Without JIT support the interpreter runs the same code. A scan matches windows of a
        // text with partial matching at each window's end.
        if (code)
            (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
        return code;
    };
    compiled->code.reset(compile(options));
    if (!compiled->code)
        return std::nullopt;
    describe(*compiled, patternUtf8);
    if (compiled->startDependent) {
        // Without the callouts nothing could stop a scan of such a pattern part-way.
        compiled->watched.reset(compile(options | PCRE2_AUTO_CALLOUT));
        if (!compiled->watched)
            return std::nullopt;
    }
    return CompiledPattern(std::move(compiled));
}

int captureCount(const CompiledPattern &pattern) {
    std::uint32_t count = 0;
    pcre2_pattern_info(pattern.compiled().code.get(), PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

std::vector<PatternMatch> findAllMatches(const CompiledPattern &pattern,
                                         std::string_view subjectUtf8) {
    const auto &c = pattern.compiled();
    EncodedText encoded;
    std::string_view subject = subjectUtf8;
    if (!c.utf) {
        encoded = encodeLenient(c.codeset, subjectUtf8);
        subject = encoded.bytes;
    } else if (!isValidUtf8(subject)) {
        // PCRE's own handling of malformed input re-checks the subject on every call, which
        // makes a scan with many empty matches quadratic; mend a copy once instead.
        // Each byte outside a well-formed character becomes U+FFFD, one character still.
        encoded.bytes = utf8Encode(utf8Decode(subject));
        subject = encoded.bytes;
    }

    std::vector<PatternMatch> matches;
    MatchMemory memory(c.code.get());
    if (!memory.ok())
        return matches;
    pcre2_set_match_limit(memory.context.get(), kMatchLimit);

    OffsetWalker walker(subject, c.utf, encoded.charBytes);
    const auto *bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    std::size_t offset = 0;
    std::uint32_t options = 0;
    while (offset <= subject.size()) {
        int rc = pcre2_match(c.code.get(), bytes, subject.size(), offset,
                             options | PCRE2_NO_UTF_CHECK, memory.data.get(), memory.context.get());
        if (rc == PCRE2_ERROR_NOMATCH && options != 0) {
            // No non-empty match where the empty one was: move on one character.
            if (offset == subject.size())
                break;
            ++offset;
            while (c.utf && offset < subject.size() && isContinuationByte(subject[offset]))
                ++offset;
            options = 0;
            continue;
        }
        // No further match, a limit reached or any other failure: keep what was found.
        if (rc < 0)
            break;
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(memory.data.get());
        std::size_t start = ovector[0];
        std::size_t end = ovector[1];
        if (start < offset || end < start)
            break; // \K tricks that would step backwards
        std::int64_t startChar = walker.toChar(start, false);
        std::int64_t endChar = walker.toChar(end, true);
        matches.push_back({startChar, endChar - startChar});
        offset = end;
        options = start == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
    return matches;
}

} // namespace korvel
