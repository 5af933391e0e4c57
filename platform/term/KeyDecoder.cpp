// Decoding terminal input bytes into key events: UTF-8 characters, control keys and escape
// sequences, from the key table and the common xterm forms.
#include "platform/term/KeyDecoder.hpp"

#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <optional>

namespace korvel {
namespace {

// Splits a run of terminal bytes into key events, one step at a time. decodeInput hands the
// remaining bytes to decodeOne, which picks the ASCII, UTF-8 or escape decoder by the first byte,
// and the Step that comes back says how far to advance and what to emit. After an ESC the key
// table is asked first, then the CSI and SS3 forms, and last the reading as a Meta prefix. No
// state survives a call: an unfinished tail stays unconsumed, and the caller has to pass it again
// in front of the next bytes.
constexpr char kEsc = '\x1b';
// Longer than any key sequence a terminal sends; a run this long without its final byte
// is garbage and is dropped instead of waited on.
constexpr std::size_t kMaxSequence = 32;

// One step of decoding: either more bytes are needed, or `used` bytes were consumed,
// giving an event or nothing (dropped bytes).
struct Step {
    // When this is set the other two fields mean nothing: decodeInput stops without advancing.
    bool needMore = false;
    // Counted from the start of the view the decoder was given, so decodeEscape adds one for the
    // ESC it strips before recursing.
    std::size_t used = 0;
    std::optional<InputEvent> event;
};

Step needMore() {
    return Step{true, 0, std::nullopt};
}
Step dropped(std::size_t used) {
    return Step{false, used, std::nullopt};
}
Step gives(std::size_t used, InputEvent event) {
    return Step{false, used, std::move(event)};
}

// Plain char may be signed, and then 0xE2 would be negative and pass as below 0x80. The index is
// not checked; callers compare it with the size first.
unsigned char byteAt(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// Rebuilds the list rather than appending, which keeps the order Shift, Meta, Ctrl and avoids a
// second Meta when the inner key already had one.
InputEvent withMeta(InputEvent event) {
    auto has = [&](InputModifier m) {
        return std::find(event.mods.begin(), event.mods.end(), m) != event.mods.end();
    };
    event.mods = modifierList(has(InputModifier::Shift), true, has(InputModifier::Ctrl));
    return event;
}

// Backspace, Tab and Enter are picked out before the range tests, which would otherwise turn 0x09
// into Ctrl with i and 0x0D into Ctrl with m. 0x1B does not get here, as decodeOne sends it to
// decodeEscape.
InputEvent asciiKey(unsigned char b) {
    switch (b) {
    case 0x00:
        return ctrlEvent(U' ');
    case 0x08:
    case 0x7F:
        return namedEvent(KeyKind::Backspace);
    case 0x09:
        return charEvent(U'\t');
    case 0x0D:
        return namedEvent(KeyKind::Enter);
    default:
        break;
    }
    // 0x01 gives a and 0x1A gives z, so a line feed, 0x0A, is Ctrl with j.
    if (b <= 0x1A)
        return ctrlEvent(U'a' + (b - 1));
    if (b >= 0x1C && b <= 0x1F)
        return ctrlEvent(U"\\]^_"[b - 0x1C]);
    return charEvent(b);
}

Step decodeUtf8(std::string_view in, bool more) {
    // Zero means the byte cannot start a character; only that byte is dropped, and decoding
    // resumes at the next.
    std::size_t length = utf8SequenceLength(byteAt(in, 0));
    if (length == 0)
        return dropped(1);
    std::size_t valid = utf8ValidPrefix(in);
    if (valid == length) {
        std::size_t at = 0;
        return gives(length, charEvent(utf8DecodeValid(in, at)));
    }
    if (valid == in.size()) // a character cut short by the end of what has come
        return more ? needMore() : dropped(in.size());
    return dropped(valid); // the offending byte starts the next key
}

struct Params {
    std::vector<int> values; // an empty field is 0
    // A field that is missing, empty or 0 gives the fallback, as terminals leave out parameters
    // that have their default value.
    [[nodiscard]] int at(std::size_t i, int fallback) const {
        return i < values.size() && values[i] != 0 ? values[i] : fallback;
    }
};

// "1;5" gives {1, 5}, ";5" gives {0, 5} and an empty text gives no values at all.
Params parseParams(std::string_view text) {
    Params p;
    int current = 0;
    bool any = false;
    for (char c : text) {
        if (c == ';') {
            p.values.push_back(current);
            current = 0;
            any = false;
        } else if (c >= '0' && c <= '9') {
            // The cap keeps a long run of digits from overflowing: the largest intermediate value
            // is 100000 * 10 + 9.
            current = std::min(current * 10 + (c - '0'), 100000);
            any = true;
        }
    }
    if (any || !p.values.empty())
        p.values.push_back(current);
    return p;
}

std::optional<InputKey> tildeKey(int number) {
    switch (number) {
    case 1:
    case 7:
        return namedKey(KeyKind::Home);
    case 2:
        return namedKey(KeyKind::Insert);
    case 3:
        return namedKey(KeyKind::Del);
    case 4:
    case 8:
        return namedKey(KeyKind::End);
    case 5:
        return namedKey(KeyKind::PageUp);
    case 6:
        return namedKey(KeyKind::PageDown);
    case 29:
        return namedKey(KeyKind::Menu);
    default:
        break;
    }
    // F1..F20 in the vt220 numbering, with its gaps at 16, 22, 27 and 30.
    static constexpr int fkeys[][2] = {{11, 1},  {12, 2},  {13, 3},  {14, 4},  {15, 5},
                                       {17, 6},  {18, 7},  {19, 8},  {20, 9},  {21, 10},
                                       {23, 11}, {24, 12}, {25, 13}, {26, 14}, {28, 15},
                                       {31, 17}, {32, 18}, {33, 19}, {34, 20}};
    // ESC [ 15 ~ finds {15, 5} and is F5; a number in one of the gaps finds nothing, and decodeCsi
    // drops the whole sequence.
    for (const auto &f : fkeys)
        if (f[0] == number)
            return funKey(f[1]);
    return std::nullopt;
}

// The final byte of a CSI or SS3 cursor or function key sequence.
std::optional<InputKey> finalKey(char final) {
    switch (final) {
    case 'A':
        return namedKey(KeyKind::Up);
    case 'B':
        return namedKey(KeyKind::Down);
    case 'C':
        return namedKey(KeyKind::Right);
    case 'D':
        return namedKey(KeyKind::Left);
    case 'H':
        return namedKey(KeyKind::Home);
    case 'F':
        return namedKey(KeyKind::End);
    case 'E':
        return namedKey(KeyKind::Begin);
    case 'G':
        return namedKey(KeyKind::Center);
    case 'Z':
        return namedKey(KeyKind::BackTab);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        // P to S are consecutive, so R gives 'R' - 'P' + 1 = 3, which is F3.
        return funKey(final - 'P' + 1);
    default:
        return std::nullopt;
    }
}

Step decodeCsi(std::string_view in, bool more) {
    // The linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
    if (in.size() > 2 && in[2] == '[') {
        // This form has to be handled before the general scan, where the second [ would count as a
        // final byte and the letter after it would be typed as text.
        if (in.size() == 3)
            return more ? needMore() : dropped(3);
        char c = in[3];
        if (c >= 'A' && c <= 'E')
            return gives(4, funEvent(c - 'A' + 1));
        // A control byte is left in place to be decoded as the next key; another unknown byte goes
        // with the sequence.
        return byteAt(in, 3) < 0x20 ? dropped(3) : dropped(4);
    }
    // Parameter bytes come first, then intermediate bytes, then one final byte. In ESC [ 1 ; 5 A
    // both scans stop at index 5, so the parameters are "1;5" and six bytes are used.
    std::size_t i = 2;
    while (i < in.size() && byteAt(in, i) >= 0x30 && byteAt(in, i) <= 0x3F)
        ++i;
    std::size_t paramEnd = i;
    while (i < in.size() && byteAt(in, i) >= 0x20 && byteAt(in, i) <= 0x2F)
        ++i;
    if (i >= in.size()) {
        // Reaching the length cap ends the wait even when more may follow, so a broken sequence
        // cannot hold up later input for good.
        if (more && in.size() < kMaxSequence)
            return needMore();
        // With nothing after it and nothing to come, ESC [ is taken as Meta with the [ key.
        return in.size() == 2 ? gives(2, metaEvent(U'[')) : dropped(in.size());
    }
    unsigned char final = byteAt(in, i);
    if (final < 0x40 || final > 0x7E)
        return dropped(i); // a control or stray byte interrupts it: drop what came before
    std::size_t used = i + 1;
    std::string_view params = in.substr(2, paramEnd - 2);
    // Parameters starting with <, =, > or ? belong to private forms such as terminal replies. They
    // are consumed up to and including the final byte, so that no part is typed.
    bool privateForm = !params.empty() && params[0] >= '<' && params[0] <= '?';
    if (privateForm || paramEnd != i)
        return dropped(used);
    Params p = parseParams(params);
    std::optional<InputKey> key =
        final == '~' ? tildeKey(p.at(0, 0)) : finalKey(static_cast<char>(final));
    if (!key)
        return dropped(used);
    // The second field holds the modifiers: ESC [ 3 ; 5 ~ is Del with parameter 5, thus Ctrl.
    // Without that field the fallback 1 means no modifiers.
    return gives(used, keyEvent(*key, xtermModifiers(p.at(1, 1))));
}

std::optional<InputEvent> ss3Key(char final) {
    // G and Z count as keys only in the CSI form.
    if (auto key = finalKey(final); key && final != 'G' && final != 'Z')
        return keyEvent(*key);
    if (final == 'M')
        return namedEvent(KeyKind::Enter);
    // The keypad in application mode.
    if (final >= 'j' && final <= 'y')
        return charEvent(U"*+,-./0123456789"[final - 'j']);
    if (final == 'X')
        return charEvent(U'=');
    return std::nullopt;
}

Step decodeSs3(std::string_view in, bool more) {
    std::size_t i = 2;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9')
        ++i; // an old xterm form puts the modifier parameter here
    if (i >= in.size()) {
        if (more && in.size() < kMaxSequence)
            return needMore();
        return in.size() == 2 ? gives(2, metaEvent(U'O')) : dropped(in.size());
    }
    unsigned char final = byteAt(in, i);
    if (final < 0x40 || final > 0x7E)
        return dropped(i);
    auto event = ss3Key(static_cast<char>(final));
    if (!event)
        return dropped(i + 1);
    // ESC O 5 P is F1 with parameter 5, thus Ctrl. Without digits the event keeps the modifiers it
    // was made with.
    if (i > 2)
        event->mods = xtermModifiers(parseParams(in.substr(2, i - 2)).at(0, 1));
    return gives(i + 1, *event);
}

// Declared ahead because decodeEscape and decodeOne call each other. The recursion ends because
// the inner call passes metaPrefix as false.
Step decodeOne(const KeyTable &table, std::string_view in, bool more, bool metaPrefix);

Step decodeEscape(const KeyTable &table, std::string_view in, bool more, bool metaPrefix) {
    // Waiting comes before matching: if one entry begins another, taking the shorter at once would
    // leave the rest of the longer to be typed as text. When no more bytes may follow, the longest
    // match so far is used.
    if (more && table.isProperPrefix(in))
        return needMore();
    if (const auto *entry = table.longestMatch(in))
        return gives(entry->bytes.size(), entry->event);
    if (in.size() == 1)
        return more ? needMore() : gives(1, namedEvent(KeyKind::Esc));
    if (in[1] == '[')
        return decodeCsi(in, more);
    if (in[1] == 'O')
        return decodeSs3(in, more);
    // Already behind one ESC, so this one stands for itself: ESC ESC x becomes Meta with Esc, then
    // a plain x. ESC ESC [ A does not reach this test and gives Meta with Up.
    if (!metaPrefix)
        return gives(1, namedEvent(KeyKind::Esc));
    // ESC before another key is that key with Meta.
    Step inner = decodeOne(table, in.substr(1), more, false);
    // Passed on unchanged, so the outer ESC stays unconsumed too and the whole key is decoded
    // again once its bytes have arrived.
    if (inner.needMore)
        return inner;
    inner.used += 1;
    if (inner.event)
        inner.event = withMeta(*inner.event);
    return inner;
}

// The view must hold at least one byte, which decodeInput's loop and the size test in decodeEscape
// ensure.
Step decodeOne(const KeyTable &table, std::string_view in, bool more, bool metaPrefix) {
    unsigned char b = byteAt(in, 0);
    if (b == 0x1B)
        return decodeEscape(table, in, more, metaPrefix);
    if (b < 0x80)
        return gives(1, asciiKey(b));
    return decodeUtf8(in, more);
}

} // namespace

// Keeping bytes unique and non-empty means that two matches never have the same length and that a
// match always consumes something.
void KeyTable::add(std::string bytes, InputEvent event) {
    if (bytes.empty() || bytes[0] != kEsc)
        return;
    for (auto &e : entries_)
        if (e.bytes == bytes) {
            e.event = std::move(event);
            return;
        }
    entries_.push_back(Entry{std::move(bytes), std::move(event)});
}

// The pointer leads into entries_, so a later add may invalidate it; decodeEscape copies what it
// needs at once.
const KeyTable::Entry *KeyTable::longestMatch(std::string_view input) const {
    const Entry *best = nullptr;
    for (const auto &e : entries_)
        if (input.starts_with(e.bytes) && (!best || e.bytes.size() > best->bytes.size()))
            best = &e;
    return best;
}

bool KeyTable::isProperPrefix(std::string_view input) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry &e) {
        return e.bytes.size() > input.size() && std::string_view(e.bytes).starts_with(input);
    });
}

std::size_t decodeInput(const KeyTable &table, std::string_view bytes, bool moreMayFollow,
                        std::vector<InputEvent> &events) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        Step step = decodeOne(table, bytes.substr(pos), moreMayFollow, true);
        if (step.needMore)
            break;
        // The minimum of one guarantees progress even if a decoder drops zero bytes, which would
        // otherwise loop forever.
        pos += std::max<std::size_t>(step.used, 1);
        if (step.event)
            events.push_back(std::move(*step.event));
    }
    // Less than the full size only after a step that needs more, which takes moreMayFollow to be
    // set.
    return pos;
}

DecodedInput decodeInput(const KeyTable &table, std::string_view bytes, bool moreMayFollow) {
    DecodedInput out;
    std::size_t used = decodeInput(table, bytes, moreMayFollow, out.events);
    out.leftover = std::string(bytes.substr(used));
    return out;
}

std::vector<InputModifier> modifierList(bool shift, bool meta, bool ctrl) {
    std::vector<InputModifier> mods;
    if (shift)
        mods.push_back(InputModifier::Shift);
    if (meta)
        mods.push_back(InputModifier::Meta);
    if (ctrl)
        mods.push_back(InputModifier::Ctrl);
    return mods;
}

std::vector<InputModifier> xtermModifiers(int parameter) {
    // The lower bound makes 0 and 1 both mean no modifiers. Parameter 10 gives bits 9, that is 1 +
    // 8, so Shift and Meta.
    int bits = std::max(parameter, 1) - 1;
    return modifierList((bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0);
}

} // namespace korvel
