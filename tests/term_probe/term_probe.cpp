// Opens the terminal layer, shows a known picture and writes the name of every event it
// reads to a file, one per line, until "q" is typed. Used by the end-to-end tests.
//
//   term_probe KEYS_FILE
//
// KEYS_FILE gets "ready <pid> <columns>x<rows>" once the picture is drawn, then one line per
// event, then "closed". "!" ends it by an uncaught exception and "#" by a crash signal.
#include "platform/term/Terminal.hpp"
#include "platform/text/Utf8.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

using namespace korvel;

std::string keyName(const InputKey &key) {
    static const char *names[] = {
        "esc",     "char",        "backspace", "enter",    "left",      "right",  "up",
        "down",    "upleft",      "upright",   "downleft", "downright", "center", "fun",
        "backtab", "printscreen", "pause",     "insert",   "home",      "pageup", "del",
        "end",     "pagedown",    "begin",     "menu",
    };
    if (key.kind == KeyKind::Char)
        return key.ch == U'\t' ? "tab" : utf8Encode(key.ch);
    if (key.kind == KeyKind::Fun)
        return "f" + std::to_string(key.fn);
    return names[static_cast<int>(key.kind)];
}

std::string eventName(const InputEvent &event) {
    if (event.kind == EventKind::Resize)
        return "resize " + std::to_string(event.width) + "x" + std::to_string(event.height);
    if (event.kind != EventKind::Key)
        return "other";
    std::string name;
    for (InputModifier m : event.mods)
        name += m == InputModifier::Shift  ? "shift-"
                : m == InputModifier::Ctrl ? "ctrl-"
                : m == InputModifier::Meta ? "meta-"
                                           : "alt-";
    return name + keyName(event.key);
}

TermPicture picture(std::int64_t keysSeen) {
    TextAttr bold = withStyle(withForeground(defaultAttr(), green), kBold);
    TermImage title = textImage(bold, "korvel terminal probe");
    TermImage line =
        textImage(defaultAttr(), "wide \u65e5\u672c and e\u0301 keys: " + std::to_string(keysSeen));
    return TermPicture{
        {shiftImage(3, 2, aboveImages(title, line))}, TermPicture::Cursor::Visible, 0, 5};
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: term_probe KEYS_FILE\n";
        return 2;
    }
    std::ofstream keys(argv[1], std::ios::trunc);
    try {
        TermHandle term = openTerminal(standardTermConfig());
        auto [width, height] = displaySize(term);
        auto [otherWidth, otherHeight] = terminalSize(); // must not disturb the open terminal
        std::int64_t seen = 0;
        drawPicture(term, picture(seen));
        revealCursor(term);
        placeCursor(term, 0, 5);
        bool announced = false;
        for (;;) {
            if (!announced) {
                // Everything drawn so far goes out when the layer waits for input; announce
                // readiness just after that point.
                keys << "ready " << getpid() << " " << width << "x" << height << " " << otherWidth
                     << "x" << otherHeight << std::endl;
                announced = true;
            }
            InputEvent event = nextInputEvent(term);
            keys << eventName(event) << std::endl;
            if (event == charEvent(U'q'))
                break;
            if (event == charEvent(U'!'))
                throw std::logic_error("an uncaught failure"); // must still restore
            if (event == charEvent(U'#'))
                std::raise(SIGSEGV);
            drawPicture(term, picture(++seen));
            revealCursor(term);
            placeCursor(term, 0, 5);
        }
        closeTerminal(term);
        keys << "closed" << std::endl;
    } catch (const TermError &e) {
        keys << "error " << e.what() << std::endl;
        std::cerr << "term_probe: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
