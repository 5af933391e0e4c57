// Names of keys and events, for display and for the tables' text forms.
#include "src/Bindset.hpp"

#include "platform/text/Utf8.hpp"

namespace korvel {

std::string modToString(InputModifier m) {
    switch (m) {
    case InputModifier::Shift:
        return "shift";
    case InputModifier::Ctrl:
        return "ctrl";
    case InputModifier::Meta:
        return "meta";
    case InputModifier::Alt:
        return "alt";
    }
    return "";
}

// Each modifier is followed by a dash, the last too, so that the key name can be joined straight
// on: Ctrl and Meta give "ctrl-meta-". They keep the order of the vector, and duplicates are
// repeated.
std::string modsToString(const std::vector<InputModifier> &ms) {
    std::string out;
    for (InputModifier m : ms) {
        out += modToString(m);
        out += '-';
    }
    return out;
}

std::string keyToString(const InputKey &k) {
    switch (k.kind) {
    case KeyKind::Esc:
        return "esc";
    case KeyKind::Char:
        // The character itself rather than a name; utf8Encode turns a surrogate or a value above
        // U+10FFFF into U+FFFD.
        return utf8Encode(k.ch);
    case KeyKind::Backspace:
        return "backspace";
    case KeyKind::Enter:
        return "enter";
    case KeyKind::Left:
        return "left";
    case KeyKind::Right:
        return "right";
    case KeyKind::Up:
        return "up";
    case KeyKind::Down:
        return "down";
    case KeyKind::UpLeft:
        return "upleft";
    case KeyKind::UpRight:
        return "upright";
    case KeyKind::DownLeft:
        return "downleft";
    case KeyKind::DownRight:
        return "downright";
    case KeyKind::Center:
        return "center";
    case KeyKind::Fun:
        // fn is appended in decimal: 5 gives "f5".
        return "f" + std::to_string(k.fn);
    case KeyKind::BackTab:
        return "backtab";
    case KeyKind::PrintScreen:
        return "printscreen";
    case KeyKind::Pause:
        return "pause";
    case KeyKind::Insert:
        return "insert";
    case KeyKind::Home:
        return "home";
    case KeyKind::PageUp:
        return "pageup";
    case KeyKind::Del:
        return "del";
    case KeyKind::End:
        return "end";
    case KeyKind::PageDown:
        return "pagedown";
    case KeyKind::Begin:
        return "begin";
    case KeyKind::Menu:
        return "menu";
    }
    return "";
}

// Only key events have a text form here; an "x" with Ctrl held gives "ctrl-x".
std::string eventToString(const InputEvent &e) {
    if (e.kind != EventKind::Key)
        return "[unknown event]";
    return modsToString(e.mods) + keyToString(e.key);
}

// precedence is that of the surrounding text: from 11 up, a form with arguments is put in
// parentheses so it reads as one argument. Mouse, Paste and Focus show none and return early, bare
// at any precedence.
std::string showEvent(const InputEvent &e, int precedence) {
    std::string body;
    switch (e.kind) {
    case EventKind::Key:
        body = "Key \"" + eventToString(e) + "\"";
        break;
    case EventKind::Resize:
        body = "Resize " + std::to_string(e.width) + " " + std::to_string(e.height);
        break;
    case EventKind::Mouse:
        return "Mouse";
    case EventKind::Paste:
        return "Paste";
    case EventKind::Focus:
        return "Focus";
    }
    return precedence >= 11 ? "(" + body + ")" : body;
}

std::string showOptionalEvent(const std::optional<InputEvent> &e, int precedence) {
    if (!e)
        return "Nothing";
    // Passing 11 wraps an inner event that has arguments, so an 80 by 24 resize gives "Just
    // (Resize 80 24)", and the whole is wrapped again when precedence is 11 or more.
    std::string body = "Just " + showEvent(*e, 11);
    return precedence >= 11 ? "(" + body + ")" : body;
}

} // namespace korvel
