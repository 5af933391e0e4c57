// Display names of keys, modifiers and events.
#include "src/Bindset.hpp"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using enum InputModifier;

// The name is built from the modifiers as stored, each followed by a dash, and then the key.
// Nothing is sorted or merged, so {Shift, Ctrl} and {Ctrl, Shift} give different names and {Alt,
// Alt} gives alt-alt-a. An event that is not a key press becomes the fixed fallback text, even
// when it carries a modifier, as the paste with Ctrl does.
TEST(KeyNames, Events) {
    struct Case {
        InputEvent event;
        std::string name;
    };
    const Case cases[] = {
        {charEvent(U'q'), "q"},
        {charEvent(U'Q'), "Q"},
        {charEvent(U'\u00e9'), "\u00e9"},
        {ctrlEvent(U's'), "ctrl-s"},
        {metaEvent(U'm'), "meta-m"},
        {ctrlEvent(U'-'), "ctrl--"},
        {funEvent(2), "f2"},
        {funEvent(-3), "f-3"},
        {namedEvent(KeyKind::Left, {Shift, Ctrl}), "shift-ctrl-left"},
        {namedEvent(KeyKind::Left, {Ctrl, Shift}), "ctrl-shift-left"},
        {charEvent(U'a', {Alt, Alt}), "alt-alt-a"},
        {namedEvent(KeyKind::Esc), "esc"},
        {resizeEvent(80, 24), "[unknown event]"},
        {InputEvent{EventKind::Mouse, {}, {}, 0, 0}, "[unknown event]"},
        {InputEvent{EventKind::Paste, {}, {Ctrl}, 0, 0}, "[unknown event]"},
    };
    for (const Case &c : cases) {
        // The expected name labels a failure; the three fallback cases share one label.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eventToString(c.event), c.name);
    }
}

TEST(KeyNames, EveryKeyKindAndModifier) {
    const std::pair<KeyKind, const char *> keys[] = {
        {KeyKind::Esc, "esc"},
        {KeyKind::Backspace, "backspace"},
        {KeyKind::Enter, "enter"},
        {KeyKind::Left, "left"},
        {KeyKind::Right, "right"},
        {KeyKind::Up, "up"},
        {KeyKind::Down, "down"},
        {KeyKind::UpLeft, "upleft"},
        {KeyKind::UpRight, "upright"},
        {KeyKind::DownLeft, "downleft"},
        {KeyKind::DownRight, "downright"},
        {KeyKind::Center, "center"},
        {KeyKind::BackTab, "backtab"},
        {KeyKind::PrintScreen, "printscreen"},
        {KeyKind::Pause, "pause"},
        {KeyKind::Insert, "insert"},
        {KeyKind::Home, "home"},
        {KeyKind::PageUp, "pageup"},
        {KeyKind::Del, "del"},
        {KeyKind::End, "end"},
        {KeyKind::PageDown, "pagedown"},
        {KeyKind::Begin, "begin"},
        {KeyKind::Menu, "menu"},
    };
    for (const auto &[kind, name] : keys)
        EXPECT_EQ(keyToString(namedKey(kind)), name);
    EXPECT_EQ(keyToString(funKey(12)), "f12");
    // A character key is named by the character itself, so text outside ASCII passes through
    // unescaped.
    EXPECT_EQ(keyToString(charKey(U'\u65E5')), "\u65E5");

    // modToString gives the bare word, while modsToString ends each one with a dash. That makes
    // its result a ready prefix: ctrl- plus s is ctrl-s, and an empty list adds nothing.
    EXPECT_EQ(modToString(Shift), "shift");
    EXPECT_EQ(modToString(Ctrl), "ctrl");
    EXPECT_EQ(modToString(Meta), "meta");
    EXPECT_EQ(modToString(Alt), "alt");
    EXPECT_EQ(modsToString({}), "");
    EXPECT_EQ(modsToString({Ctrl}), "ctrl-");
    EXPECT_EQ(modsToString({Shift, Ctrl, Shift}), "shift-ctrl-shift-");
}

} // namespace
} // namespace korvel
