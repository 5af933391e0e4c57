// Terminal input events: keys with their modifier lists, and the other events the layer reports.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace korvel {

enum class InputModifier { Shift, Ctrl, Meta, Alt };

// The 25 kinds of key, in the layer's order; Char carries its character, Fun its number.
enum class KeyKind {
    Esc,
    Char,
    Backspace,
    Enter,
    Left,
    Right,
    Up,
    Down,
    UpLeft,
    UpRight,
    DownLeft,
    DownRight,
    Center,
    Fun,
    BackTab,
    PrintScreen,
    Pause,
    Insert,
    Home,
    PageUp,
    Del,
    End,
    PageDown,
    Begin,
    Menu,
};

struct InputKey {
    KeyKind kind = KeyKind::Esc;
    char32_t ch = 0; // KeyKind::Char only
    int fn = 0;      // KeyKind::Fun only

    auto operator<=>(const InputKey&) const = default;
    bool operator==(const InputKey&) const = default;
};

enum class EventKind { Key, Resize, Mouse, Paste, Focus };

// Events are ordered by kind, then key, then modifier list (element by element),
// then the resize size; equality agrees with that order.
struct InputEvent {
    EventKind kind = EventKind::Key;
    InputKey key;
    std::vector<InputModifier> mods;
    std::int64_t width = 0; // Resize only
    std::int64_t height = 0;

    auto operator<=>(const InputEvent&) const = default;
    bool operator==(const InputEvent&) const = default;
};

[[nodiscard]] inline InputKey charKey(char32_t c) { return InputKey{KeyKind::Char, c, 0}; }
[[nodiscard]] inline InputKey namedKey(KeyKind k) { return InputKey{k, 0, 0}; }
[[nodiscard]] inline InputKey funKey(int n) { return InputKey{KeyKind::Fun, 0, n}; }

[[nodiscard]] inline InputEvent keyEvent(InputKey k, std::vector<InputModifier> mods = {}) {
    return InputEvent{EventKind::Key, k, std::move(mods), 0, 0};
}
[[nodiscard]] inline InputEvent charEvent(char32_t c, std::vector<InputModifier> mods = {}) {
    return keyEvent(charKey(c), std::move(mods));
}
[[nodiscard]] inline InputEvent ctrlEvent(char32_t c) { return charEvent(c, {InputModifier::Ctrl}); }
[[nodiscard]] inline InputEvent metaEvent(char32_t c) { return charEvent(c, {InputModifier::Meta}); }
[[nodiscard]] inline InputEvent namedEvent(KeyKind k, std::vector<InputModifier> mods = {}) {
    return keyEvent(namedKey(k), std::move(mods));
}
[[nodiscard]] inline InputEvent funEvent(int n, std::vector<InputModifier> mods = {}) {
    return keyEvent(funKey(n), std::move(mods));
}
[[nodiscard]] inline InputEvent resizeEvent(std::int64_t w, std::int64_t h) {
    return InputEvent{EventKind::Resize, {}, {}, w, h};
}

} // namespace korvel
