// Loading the terminfo entry and looking up the capabilities the layer uses.
#include "platform/term/TermInfo.hpp"

#include "platform/term/Terminal.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cctype>
#include <mutex>
#include <string_view>

namespace korvel {
namespace {

// The terminfo library keeps one current description; guard it against a size query
// made from another thread while the layer loads an entry.
std::mutex &terminfoMutex() {
    static std::mutex m;
    return m;
}

// Makes name current and returns the description it displaced, which the caller must then free or
// put back. On failure the old one is current again before the exception leaves, so a failed load
// changes nothing.
TERMINAL *setupEntry(const std::string &name, int fd) {
    if (name.empty())
        throw TermError("the terminal type is not set (TERM is empty)");
    TERMINAL *previous = cur_term;
    int status = 0;
    // With a status pointer, setupterm reports failure instead of exiting.
    if (setupterm(name.c_str(), fd, &status) != OK) {
        set_curterm(previous);
        // setupterm sets status to 0 for a missing entry, 1 for a hardcopy terminal and -1 when no
        // database is found.
        if (status == 0)
            throw TermError("no terminfo entry for terminal type '" + name + "'");
        if (status == 1)
            throw TermError("terminal type '" + name + "' is a hardcopy terminal");
        throw TermError("the terminfo database cannot be found (terminal type '" + name + "')");
    }
    return previous;
}

// tigetstr returns null for an absent capability and the pointer value -1 for a name that is not a
// string capability; neither may be read as text.
bool isString(const char *value) {
    return value != nullptr && value != reinterpret_cast<const char *>(-1);
}

struct NamedCap {
    const char *cap;
    KeyKind kind;
    bool shift;
};

// The scroll keys kri and kind are taken as Shift-Up and Shift-Down.
constexpr NamedCap kNamedCaps[] = {
    {"kcuu1", KeyKind::Up, false},
    {"kcud1", KeyKind::Down, false},
    {"kcub1", KeyKind::Left, false},
    {"kcuf1", KeyKind::Right, false},
    {"khome", KeyKind::Home, false},
    {"kend", KeyKind::End, false},
    {"kpp", KeyKind::PageUp, false},
    {"knp", KeyKind::PageDown, false},
    {"kdch1", KeyKind::Del, false},
    {"kich1", KeyKind::Insert, false},
    {"kcbt", KeyKind::BackTab, false},
    {"kb2", KeyKind::Center, false},
    {"ka1", KeyKind::UpLeft, false},
    {"ka3", KeyKind::UpRight, false},
    {"kc1", KeyKind::DownLeft, false},
    {"kc3", KeyKind::DownRight, false},
    {"kbeg", KeyKind::Begin, false},
    {"kent", KeyKind::Enter, false},
    {"kprt", KeyKind::PrintScreen, false},
    {"kLFT", KeyKind::Left, true},
    {"kRIT", KeyKind::Right, true},
    {"kHOM", KeyKind::Home, true},
    {"kEND", KeyKind::End, true},
    {"kDC", KeyKind::Del, true},
    {"kIC", KeyKind::Insert, true},
    {"kNXT", KeyKind::PageDown, true},
    {"kPRV", KeyKind::PageUp, true},
    {"kBEG", KeyKind::Begin, true},
    {"kri", KeyKind::Up, true},
    {"kind", KeyKind::Down, true},
};

// ncurses' extended names for modified keys: the suffix is the xterm modifier parameter.
struct ModifiedCap {
    // The modifier digit is appended to this name: kLFT with 5 becomes kLFT5, which is Ctrl-Left
    // because 5 is 1 + 4.
    const char *base;
    KeyKind kind;
};

constexpr ModifiedCap kModifiedCaps[] = {
    {"kUP", KeyKind::Up},      {"kDN", KeyKind::Down},   {"kLFT", KeyKind::Left},
    {"kRIT", KeyKind::Right},  {"kHOM", KeyKind::Home},  {"kEND", KeyKind::End},
    {"kDC", KeyKind::Del},     {"kIC", KeyKind::Insert}, {"kNXT", KeyKind::PageDown},
    {"kPRV", KeyKind::PageUp}, {"kBEG", KeyKind::Begin},
};

std::string stringCap(const std::string &name) {
    const char *value = tigetstr(name.c_str());
    return isString(value) ? std::string(value) : std::string();
}

// Without its delays ("$<5>", "$<2*/>"): they tell a real serial line how long to wait, which
// the library's tputs would turn into waits or pad characters. Over a pseudo-terminal or a
// console no wait is needed, and written as they stand they would show as text.
std::string withoutPadding(std::string cap) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < cap.size();) {
        if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
            std::size_t j = i + 2;
            std::size_t digits = 0;
            while (j < cap.size() &&
                   (std::isdigit(static_cast<unsigned char>(cap[j])) != 0 || cap[j] == '.')) {
                ++digits;
                ++j;
            }
            while (j < cap.size() && (cap[j] == '*' || cap[j] == '/'))
                ++j;
            if (digits > 0 && j < cap.size() && cap[j] == '>') {
                i = j + 1;
                continue;
            }
        }
        cap[out++] = cap[i++];
    }
    cap.resize(out);
    return cap;
}

} // namespace

void loadTerminfo(const std::string &name, int fd) {
    std::lock_guard lock(terminfoMutex());
    TERMINAL *previous = setupEntry(name, fd);
    // The old description is freed only once the new one is in place. The comparison covers
    // setupterm keeping the same object, where freeing it would leave cur_term dangling.
    if (previous != nullptr && previous != cur_term)
        del_curterm(previous);
}

void checkTerminfo(const std::string &name) {
    std::lock_guard lock(terminfoMutex());
    TERMINAL *previous = setupEntry(name, STDOUT_FILENO);
    TERMINAL *probe = cur_term;
    // The former description becomes current again before the probe is freed, so cur_term never
    // points at freed memory.
    set_curterm(previous);
    if (probe != previous)
        del_curterm(probe);
}

std::string terminfoString(const char *capName) {
    std::lock_guard lock(terminfoMutex());
    return cur_term ? withoutPadding(stringCap(capName)) : std::string();
}

int terminfoNumber(const char *capName, int fallback) {
    std::lock_guard lock(terminfoMutex());
    if (!cur_term)
        return fallback;
    int value = tigetnum(capName);
    // tigetnum reports an absent or non-numeric capability as a negative value, so zero still
    // counts as a real one.
    return value >= 0 ? value : fallback;
}

bool terminfoFlag(const char *capName) {
    std::lock_guard lock(terminfoMutex());
    // tigetflag returns -1 for a name that is not a boolean capability, so testing for non-zero
    // would take that as set.
    return cur_term && tigetflag(capName) > 0;
}

// The order of the three passes matters, because a later entry for the same bytes replaces an
// earlier one: named keys win over function keys, and modified keys over both. The mutex is held
// throughout and is not recursive, so this must call stringCap, not terminfoString.
KeyTable terminfoKeyTable() {
    std::lock_guard lock(terminfoMutex());
    KeyTable table;
    if (!cur_term)
        return table;
    // Decoding against an empty table shows what the bytes mean by the common forms alone. If kf13
    // is ESC [ 1 ; 2 P, parameter 2 means Shift, so the sequence is left out of the table and
    // keeps decoding as a shifted key.
    KeyTable none;
    for (int n = 1; n <= 63; ++n) {
        std::string bytes = stringCap("kf" + std::to_string(n));
        if (bytes.empty())
            continue;
        // Entries list a modified F1..F12 as F13 and beyond; the modifier is what was
        // pressed, so where the sequence carries one it decodes as the modified key.
        DecodedInput plain = decodeInput(none, bytes, false);
        if (n > 12 && plain.events.size() == 1 && !plain.events[0].mods.empty())
            continue;
        table.add(bytes, funEvent(n));
    }
    for (const auto &c : kNamedCaps)
        table.add(stringCap(c.cap), namedEvent(c.kind, modifierList(c.shift, false, false)));
    // Parameters 2 to 8 cover the seven combinations of Shift, Alt and Ctrl. Names the entry lacks
    // give empty strings, which add ignores.
    for (const auto &c : kModifiedCaps)
        for (int parameter = 2; parameter <= 8; ++parameter)
            table.add(stringCap(c.base + std::to_string(parameter)),
                      namedEvent(c.kind, xtermModifiers(parameter)));
    return table;
}

} // namespace korvel
