// Turning the bytes a terminal sends into key events, as a pure function of a key table.
#pragma once

#include "platform/term/InputEvent.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The byte sequences of one terminal description's keys. Sequences it does not list are
// still understood in their common xterm, tmux, screen and linux console forms.
class KeyTable {
public:
    struct Entry {
        std::string bytes;
        InputEvent event;
    };

    // A later entry for the same bytes replaces the earlier one; empty sequences and
    // sequences not starting with ESC are ignored, as plain bytes decode on their own.
    void add(std::string bytes, InputEvent event);

    // The entry whose bytes are the longest prefix of input, or null.
    [[nodiscard]] const Entry *longestMatch(std::string_view input) const;
    // Whether input is a proper prefix of some entry's bytes.
    [[nodiscard]] bool isProperPrefix(std::string_view input) const;
    [[nodiscard]] const std::vector<Entry> &entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

struct DecodedInput {
    std::vector<InputEvent> events;
    std::string leftover; // the start of a sequence still waiting for its remaining bytes
};

// Decodes as much of bytes as possible. When moreMayFollow is set, an incomplete UTF-8
// character or escape sequence at the end is kept as leftover; otherwise it is decided
// now (a lone ESC is Esc, an incomplete character or sequence is dropped). Invalid bytes
// and unknown escape sequences are dropped whole, so nothing is ever typed from them.
[[nodiscard]] DecodedInput decodeInput(const KeyTable &table, std::string_view bytes,
                                       bool moreMayFollow);
// The same, appending the events to `events`, whose storage a caller decoding every read
// can keep; gives the number of bytes used, the rest being the leftover.
std::size_t decodeInput(const KeyTable &table, std::string_view bytes, bool moreMayFollow,
                        std::vector<InputEvent> &events);

// Modifiers as the layer lists them: Shift, Meta, Ctrl, each at most once.
[[nodiscard]] std::vector<InputModifier> modifierList(bool shift, bool meta, bool ctrl);

// The xterm modifier parameter (1 + bitmask Shift 1, Alt 2, Ctrl 4, Meta 8) as a list;
// Alt and Meta both give Meta, as the editor binds Meta.
[[nodiscard]] std::vector<InputModifier> xtermModifiers(int parameter);

} // namespace korvel
