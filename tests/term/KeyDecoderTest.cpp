/*
 * Feeds byte strings to decodeInput and checks the events that come out and the bytes it hands
 * back as leftover. The key table is built from a terminfo entry loaded by name, or is an empty
 * KeyTable. The flag passed last to decodeInput splits the tests in two: with false the input is
 * final and must be used up, with true an unfinished tail must come back for the next call. The
 * closing test looks at xtermModifiers by itself, as the order of its result matters to
 * comparisons.
 */
#include "platform/term/KeyDecoder.hpp"
#include "platform/term/TermInfo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

using M = InputModifier;

// One input and the full list of events it must give, in order. An empty list means the bytes are
// swallowed without a trace. The bytes are a std::string so that a NUL byte can be a case of its
// own, built with an explicit length.
struct Case {
    std::string bytes;
    std::vector<InputEvent> events;
};

// Makes a byte string readable in a failure message. ESC becomes \E, and other bytes outside
// printable ASCII become two hex digits: for 0xc3 the high half 12 picks 'c' and the low half 3
// picks '3'.
std::string show(std::string_view bytes) {
    std::string out;
    for (char byte : bytes) {
        // Where char is signed, a byte such as 0xc3 would be negative, pass the test for control
        // characters and index the digit string below its start.
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0x1b)
            out += "\\E";
        else if (c < 0x20 || c >= 0x7f)
            out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Decodes each case as final input, so an ESC or an unfinished sequence at the end has to be
// settled now. The name in where tells which table a failure belongs to.
void expectDecodes(const KeyTable &table, const std::vector<Case> &cases, const char *where) {
    for (const auto &c : cases) {
        DecodedInput d = decodeInput(table, c.bytes, false);
        EXPECT_EQ(d.events, c.events) << where << ": " << show(c.bytes);
        // A case with no events must still leave nothing behind, or the dropped bytes would come
        // back in front of the next input.
        EXPECT_EQ(d.leftover, "") << where << ": " << show(c.bytes);
    }
}

// terminfoKeyTable takes no name: it reads the entry loaded last, so the load has to come first.
KeyTable tableFor(const std::string &name) {
    loadTerminfo(name, 1);
    return terminfoKeyTable();
}

// Forms every terminal of the xterm family, tmux, screen and the linux console may send,
// whatever its terminfo entry lists.
const std::vector<Case> &commonCases() {
    // Built once and shared by the calls that follow. In the sequences with modifiers, the
    // parameter less one is a set of bits: 2 gives 1, Shift; 3 gives 2, Meta; 5 gives 4, Ctrl; and
    // 8 gives 7, all three.
    static const std::vector<Case> cases = {
        {"a", {charEvent(U'a')}},
        {"N", {charEvent(U'N')}},
        {"\xc3\xa9", {charEvent(U'\u00e9')}},
        {"\xe2\x82\xac", {charEvent(U'\u20ac')}},
        {"\xf0\x9f\x98\x80", {charEvent(U'\U0001F600')}},
        {"\x01", {ctrlEvent(U'a')}},
        {"\x13", {ctrlEvent(U's')}},
        {"\x11", {ctrlEvent(U'q')}},
        {"\x03", {ctrlEvent(U'c')}},
        {"\x1a", {ctrlEvent(U'z')}},
        {std::string(1, '\0'), {ctrlEvent(U' ')}},
        {"\x1c\x1d\x1e\x1f", {ctrlEvent(U'\\'), ctrlEvent(U']'), ctrlEvent(U'^'), ctrlEvent(U'_')}},
        {"\r", {namedEvent(KeyKind::Enter)}},
        {"\n", {ctrlEvent(U'j')}},
        {"\x7f", {namedEvent(KeyKind::Backspace)}},
        {"\x08", {namedEvent(KeyKind::Backspace)}},
        {"\t", {charEvent(U'\t')}},
        {"\x1b", {namedEvent(KeyKind::Esc)}},
        {"\x1bm", {metaEvent(U'm')}},
        {"\x1b\x01", {charEvent(U'a', {M::Meta, M::Ctrl})}},
        {"\x1b\xc3\xa9", {metaEvent(U'\u00e9')}},
        {"\x1b\x1b", {namedEvent(KeyKind::Esc, {M::Meta})}},
        {"\x1b[A", {namedEvent(KeyKind::Up)}},
        {"\x1bOA", {namedEvent(KeyKind::Up)}},
        {"\x1b[B\x1b[C\x1b[D",
         {namedEvent(KeyKind::Down), namedEvent(KeyKind::Right), namedEvent(KeyKind::Left)}},
        {"\x1b[1;5C", {namedEvent(KeyKind::Right, {M::Ctrl})}},
        {"\x1b[1;2D", {namedEvent(KeyKind::Left, {M::Shift})}},
        {"\x1b[1;3A", {namedEvent(KeyKind::Up, {M::Meta})}},
        {"\x1b[1;8B", {namedEvent(KeyKind::Down, {M::Shift, M::Meta, M::Ctrl})}},
        {"\x1b\x1b[A", {namedEvent(KeyKind::Up, {M::Meta})}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF",
         {namedEvent(KeyKind::Home), namedEvent(KeyKind::End), namedEvent(KeyKind::Home),
          namedEvent(KeyKind::End)}},
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {namedEvent(KeyKind::Insert), namedEvent(KeyKind::Del), namedEvent(KeyKind::PageUp),
          namedEvent(KeyKind::PageDown)}},
        {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~",
         {namedEvent(KeyKind::Home), namedEvent(KeyKind::Home), namedEvent(KeyKind::End),
          namedEvent(KeyKind::End)}},
        {"\x1b[3;5~", {namedEvent(KeyKind::Del, {M::Ctrl})}},
        {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[24~",
         {funEvent(1), funEvent(5), funEvent(6), funEvent(10), funEvent(12)}},
        {"\x1bOP\x1bOQ\x1bOS", {funEvent(1), funEvent(2), funEvent(4)}},
        {"\x1b[1;2P", {funEvent(1, {M::Shift})}},
        {"\x1b[15;5~", {funEvent(5, {M::Ctrl})}},
        {"\x1b[[A\x1b[[E", {funEvent(1), funEvent(5)}},
        {"\x1b[Z", {namedEvent(KeyKind::BackTab)}},
        {"\x1bOM", {namedEvent(KeyKind::Enter)}},
        // The escape key followed at once by a letter, as one read.
        {"\x1b[Ax", {namedEvent(KeyKind::Up), charEvent(U'x')}},
    };
    return cases;
}

TEST(KeyDecoder, DecodesCommonFormsUnderEveryEntry) {
    for (const char *name : {"xterm-256color", "tmux-256color", "screen-256color", "linux"})
        expectDecodes(tableFor(name), commonCases(), name);
    // With an empty table these forms can come only from what the decoder knows by itself, so they
    // hold for a terminal without a usable entry.
    expectDecodes(KeyTable{}, commonCases(), "no entry");
}

TEST(KeyDecoder, DecodesEachEntrysOwnKeys) {
    expectDecodes(tableFor("xterm-256color"),
                  {
                      {"\x1bOw", {namedEvent(KeyKind::UpLeft)}},
                      {"\x1bOu", {namedEvent(KeyKind::Center)}},
                      {"\x1bOE", {namedEvent(KeyKind::Begin)}},
                      {"\x1b[1;5D", {namedEvent(KeyKind::Left, {M::Ctrl})}},
                  },
                  "xterm-256color");
    // ESC before a character otherwise means Meta with that character, as the common cases show.
    // Here the entry lists ESC TAB as a key, and that reading must win.
    expectDecodes(tableFor("linux"),
                  {
                      {"\x1b\t", {namedEvent(KeyKind::BackTab)}},
                      {"\x1b[G", {namedEvent(KeyKind::Center)}},
                      {"\x1b[[B", {funEvent(2)}},
                  },
                  "linux");
    // The second case must come out as function key 12 with Shift, not as a function key with a
    // higher number.
    expectDecodes(tableFor("tmux-256color"),
                  {
                      {"\x1b[1;2A", {namedEvent(KeyKind::Up, {M::Shift})}},
                      {"\x1b[24;2~", {funEvent(12, {M::Shift})}},
                  },
                  "tmux-256color");
}

TEST(KeyDecoder, DropsInvalidBytesAndUnknownSequencesWhole) {
    // The letter after the bad bytes shows where decoding picks up again: nothing of the sequence
    // leaks out as text, and the letter is not lost with it. Some literals are split because a hex
    // escape takes in every hex digit after it, so "\xff" and "a" in one literal would be read as
    // a single escape.
    expectDecodes(KeyTable{},
                  {
                      {"\xff"
                       "a",
                       {charEvent(U'a')}},
                      {"\x80\x9b"
                       "b",
                       {charEvent(U'b')}},
                      {"\xc0\xaf", {}},         // overlong
                      {"\xed\xa0\x80", {}},     // surrogate
                      {"\xf4\x90\x80\x80", {}}, // beyond U+10FFFF
                      {"\xc3"
                       "a",
                       {charEvent(U'a')}},
                      {"\x1b[99;5X"
                       "c",
                       {charEvent(U'c')}},
                      {"\x1b[?1;2c"
                       "d",
                       {charEvent(U'd')}},
                      {"\x1b[200~"
                       "e",
                       {charEvent(U'e')}},
                      {"\x1bOz"
                       "f",
                       {charEvent(U'f')}},
                      {"\x1b[12", {}},
                      {"\x1b[1;5\x1b[A", {namedEvent(KeyKind::Up)}},
                  },
                  "no entry");
}

TEST(KeyDecoder, WaitsOnIncompleteInputWhileMoreMayFollow) {
    KeyTable table = tableFor("xterm-256color");
    for (std::string prefix :
         {"\x1b", "\x1b[", "\x1b[1;", "\x1b[1;5", "\x1bO", "\xc3", "\xe2\x82", "\x1b[["}) {
        // The leading x is complete, so it must be delivered at once and not held back with the
        // unfinished tail.
        DecodedInput d = decodeInput(table, "x" + prefix, true);
        EXPECT_EQ(d.events, std::vector<InputEvent>{charEvent(U'x')}) << show(prefix);
        EXPECT_EQ(d.leftover, prefix) << show(prefix);
    }
    // Once the wait is over, an ESC on its own is the escape key, and ESC with an opener
    // is that opener with Meta.
    EXPECT_EQ(decodeInput(table, "\x1b", false).events,
              std::vector<InputEvent>{namedEvent(KeyKind::Esc)});
    EXPECT_EQ(decodeInput(table, "\x1b[", false).events, std::vector<InputEvent>{metaEvent(U'[')});
    EXPECT_EQ(decodeInput(table, "\x1bO", false).events, std::vector<InputEvent>{metaEvent(U'O')});
    // The rest of a sequence arriving later completes it.
    DecodedInput first = decodeInput(table, "\x1b[1;", true);
    // The caller has to put the leftover in front of the new bytes. Here "\x1b[1;" and "5C" join
    // to the sequence for Right with Ctrl.
    EXPECT_EQ(decodeInput(table, first.leftover + "5C", true).events,
              std::vector<InputEvent>{namedEvent(KeyKind::Right, {M::Ctrl})});
    // A runaway sequence is not waited on forever.
    DecodedInput runaway = decodeInput(table, "\x1b[" + std::string(40, '1') + "z", true);
    // None of the forty digits, nor the closing z, may turn up as typed characters.
    EXPECT_TRUE(runaway.events.empty());
    EXPECT_EQ(runaway.leftover, "");
}

TEST(KeyDecoder, ModifiersComeInOneOrder) {
    // Parameters 1 to 16 stand for the bit sets 0 to 15, so each combination of four modifier bits
    // is tried.
    for (int parameter = 1; parameter <= 16; ++parameter) {
        auto mods = xtermModifiers(parameter);
        EXPECT_TRUE(std::is_sorted(mods.begin(), mods.end(), [](M a, M b) {
            auto rank = [](M m) { return m == M::Shift ? 0 : m == M::Meta ? 1 : 2; };
            return rank(a) < rank(b);
        })) << parameter;
        // Looking at neighbours is enough to find a duplicate, because the check above has shown
        // that equal modifiers stand side by side.
        EXPECT_EQ(std::adjacent_find(mods.begin(), mods.end()), mods.end()) << parameter;
    }
}

} // namespace
} // namespace korvel
