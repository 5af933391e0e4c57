// Every key table of the editor, as data: which key runs which command in each mode.
#include "app/KeyTables.hpp"

#include "app/Commands.hpp"

#include <utility>

namespace korvel {

namespace {

using Entry = std::pair<InputEvent, EditorAction>;
using Entries = std::vector<Entry>;

// A shifted letter is given as its own character, such as U'N', with no modifier.
InputEvent key(char32_t c) {
    return charEvent(c);
}
InputEvent ctrl(char32_t c) {
    return ctrlEvent(c);
}
InputEvent meta(char32_t c) {
    return metaEvent(c);
}
InputEvent named(KeyKind k) {
    return namedEvent(k);
}
InputEvent ctrlNamed(KeyKind k) {
    return namedEvent(k, {InputModifier::Ctrl});
}
InputEvent fkey(int n) {
    return funEvent(n);
}

// Both characters of each bracket pair, and the two quotes, bound to the command made
// for that pair; the opening and the closing key share one value.
Entries pairEntries(EditorAction (*forPair)(char32_t, char32_t)) {
    // Three bracket pairs give six entries and the quotes two more, so eight keys come from five
    // calls of forPair.
    Entries entries;
    for (auto [open, close] : {std::pair{U'(', U')'}, {U'[', U']'}, {U'{', U'}'}}) {
        EditorAction action = forPair(open, close);
        entries.emplace_back(key(open), action);
        entries.emplace_back(key(close), action);
    }
    // A quote opens and closes with the same key, so it gets one entry; a second would only
    // duplicate the key.
    entries.emplace_back(key(U'"'), forPair(U'"', U'"'));
    entries.emplace_back(key(U'\''), forPair(U'\'', U'\''));
    return entries;
}

Entries concat(Entries a, const Entries &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Without a prefix the keys act on their own. With one, the entries hold just the second key of a
// sequence: the table under m binds t, so m then t runs goEndOfText.
EditorBindset table(std::optional<InputEvent> prefix, Entries entries) {
    return EditorBindset{std::move(prefix), mapFromList(std::move(entries))};
}

// clang-format off
Entries navigationList() {
    // Selection mode merges this table into its own, so an entry added here works there too.
    // Editing mode has a separate list, without Home, End and the function keys.
    return {
        {named(KeyKind::Right), goRight},
        {named(KeyKind::Left), goLeft},
        {named(KeyKind::Down), goDown},
        {named(KeyKind::Up), goUp},
        {named(KeyKind::End), goEndOfLine},
        {named(KeyKind::Home), goStartOfLine},
        {named(KeyKind::PageDown), goPageDown},
        {named(KeyKind::PageUp), goPageUp},
        {fkey(2), toggleLineNumbers},
        {fkey(3), toggleSmartNewline},
        {fkey(4), toggleSmartStartOfLine},
    };
}

// The letters m, u, o and e are left out because they are the prefixes of other tables in the same
// lookup list; binding one here would make it both a command and the start of a sequence.
Entries commandLetterList() {
    return {
        {key(U'n'), goRight},
        {key(U'h'), goLeft},
        {key(U't'), goDown},
        {key(U'c'), goUp},
        {key(U'r'), goWordRight},
        {key(U'g'), goWordLeft},
        {key(U'N'), goEndOfLine},
        {key(U'H'), goStartOfLine},
        {key(U'T'), goPageDown},
        {key(U'C'), goPageUp},
        {key(U'w'), setMarkAtPoint},
        {key(U'p'), deleteCharForward},
        {key(U'.'), deleteCharBackward},
        {key(U'P'), deleteWordRight},
        {key(U'>'), deleteWordLeft},
        {key(U','), cleanupWhitespaceAtPoint},
        {key(U'q'), cutLineOrSelection},
        {key(U'j'), copyLineOrSelection},
        {key(U'k'), pasteClipboard},
        {key(U'z'), undoChange},
        {key(U'Z'), redoChange},
        {key(U's'), findForward},
        {key(U'S'), findBackward},
        {key(U' '), startSelection},
    };
}

Entries prefixMList() {
    return {
        {key(U't'), goEndOfText},
        {key(U'c'), goStartOfText},
        {key(U'm'), gotoLineDialog},
        {key(U'r'), jumpToChangeEnd},
        {key(U'g'), jumpToChangeStart},
        {key(U'w'), jumpToMark},
    };
}

// Each of these ends by opening an undo group and entering Editing mode; they differ in where the
// point goes first and whether a new line is made.
Entries prefixUList() {
    return {
        {key(U'u'), insertAtPoint},
        {key(U'n'), insertAfterPoint},
        {key(U'h'), insertBeforePoint},
        {key(U't'), openLineBelow},
        {key(U'c'), openLineAbove},
        {key(U'N'), insertAtEndOfLine},
        {key(U'H'), insertAtStartOfLine},
    };
}

// Each removes text and then enters Editing mode. The two single-character changes leave the
// clipboard alone, while the line and pair changes go through the cut commands and fill it.
Entries prefixOList() {
    return concat({
        {key(U'n'), changeCharForward},
        {key(U'h'), changeCharBackward},
        {key(U'N'), changeToEndOfLine},
        {key(U'H'), changeToStartOfLine},
        {key(U'o'), changeLine},
    }, pairEntries(changePair));
}

// Kept out of navigationList, which Selection mode shares, so Del and Backspace do not delete
// single characters while a selection is active.
Entries deleteKeyList() {
    return {
        {named(KeyKind::Del), deleteCharForward},
        {named(KeyKind::Backspace), deleteCharBackward},
    };
}

// These fill the clipboard and stay in the current mode. Here e then e takes the line with its
// newline, whereas o then o keeps the newline so that typing continues on the same line.
Entries prefixEList() {
    return concat({
        {key(U'N'), cutToEndOfLine},
        {key(U'H'), cutToStartOfLine},
        {key(U'e'), cutLine},
    }, pairEntries(cutPair));
}

// Of these keys only C-q is bound in Editing mode as well; the others need a return to Command
// mode first.
Entries ctrlList() {
    return {
        {ctrl(U'l'), redisplayCurrentBuffer},
        {ctrlNamed(KeyKind::Right), switchToNextBuffer},
        {ctrlNamed(KeyKind::Left), switchToPreviousBuffer},
        {ctrl(U's'), saveCurrentBuffer},
        {ctrl(U'o'), openFileDialog},
        {ctrl(U'k'), closeCurrentBuffer},
        {ctrl(U'q'), requestQuit},
    };
}

// Plain characters and Enter are absent on purpose: the dispatcher inserts them when no entry
// matches. A plain letter bound here could no longer be typed as text.
Entries editingList() {
    return {
        {named(KeyKind::Right), goRight},
        {named(KeyKind::Left), goLeft},
        {named(KeyKind::Down), goDown},
        {named(KeyKind::Up), goUp},
        {named(KeyKind::PageDown), goPageDown},
        {named(KeyKind::PageUp), goPageUp},
        {named(KeyKind::Del), deleteCharForward},
        {named(KeyKind::Backspace), deleteCharBackward},
        {named(KeyKind::Esc), exitToCommandMode},
        {meta(U'm'), exitToCommandMode},
        {ctrl(U'q'), requestQuit},
    };
}

// Selection mode's own keys; the navigation keys are added to them.
Entries selectionList() {
    // Repeats the motion letters of Command mode instead of reusing that table, which also holds
    // deletions and undo.
    Entries motions = {
        {key(U'n'), goRight},
        {key(U'h'), goLeft},
        {key(U't'), goDown},
        {key(U'c'), goUp},
        {key(U'r'), goWordRight},
        {key(U'g'), goWordLeft},
        {key(U'N'), goEndOfLine},
        {key(U'H'), goStartOfLine},
        {key(U'T'), goPageDown},
        {key(U'C'), goPageUp},
    };
    // With no prefix tables in this mode, o acts at once instead of waiting for a second key.
    Entries rest = {
        {key(U'o'), changeSelection},
        {key(U'q'), cutLineOrSelection},
        {key(U'j'), copyLineOrSelection},
        {key(U'k'), pasteClipboard},
        {key(U'a'), swapSelectionEnds},
        {key(U' '), toggleSelectionMode},
        {named(KeyKind::Esc), exitToCommandMode},
    };
    return concat(concat(std::move(motions), pairEntries(surroundSelection)), rest);
}
// clang-format on

} // namespace

// Building the table inside the function, on the first call, keeps it independent of the
// initialization order of globals, so selectionBindings can read it at any time. The reference
// stays valid until the program ends.
const EditorBindset &navigationBindings() {
    static const EditorBindset t = table(std::nullopt, navigationList());
    return t;
}

const EditorBindset &commandLetterBindings() {
    static const EditorBindset t = table(std::nullopt, commandLetterList());
    return t;
}

const EditorBindset &prefixMBindings() {
    static const EditorBindset t = table(key(U'm'), prefixMList());
    return t;
}

const EditorBindset &prefixUBindings() {
    static const EditorBindset t = table(key(U'u'), prefixUList());
    return t;
}

const EditorBindset &prefixOBindings() {
    static const EditorBindset t = table(key(U'o'), prefixOList());
    return t;
}

const EditorBindset &deleteKeyBindings() {
    static const EditorBindset t = table(std::nullopt, deleteKeyList());
    return t;
}

const EditorBindset &prefixEBindings() {
    static const EditorBindset t = table(key(U'e'), prefixEList());
    return t;
}

const EditorBindset &ctrlBindings() {
    static const EditorBindset t = table(std::nullopt, ctrlList());
    return t;
}

const EditorBindset &editingBindings() {
    static const EditorBindset t = table(std::nullopt, editingList());
    return t;
}

const EditorBindset &selectionBindings() {
    // The two maps share no key, so neither side of the union hides an entry of the other.
    static const EditorBindset t{
        std::nullopt, mapUnion(mapFromList(selectionList()), navigationBindings().kmBindings)};
    return t;
}

const std::vector<EditorBindset> &commandBindsets() {
    // The list holds copies of the tables. No combination of prefix and key occurs in two of them,
    // a rule to keep when adding entries, since otherwise the order here could decide which
    // command runs.
    static const std::vector<EditorBindset> list = {
        navigationBindings(), commandLetterBindings(), prefixMBindings(), prefixUBindings(),
        prefixOBindings(),    deleteKeyBindings(),     prefixEBindings(), ctrlBindings(),
    };
    return list;
}

// A single table without a prefix, so m, u, o and e are ordinary text in Editing mode.
const std::vector<EditorBindset> &editingBindsets() {
    static const std::vector<EditorBindset> list = {editingBindings()};
    return list;
}

const std::vector<EditorBindset> &selectionBindsets() {
    static const std::vector<EditorBindset> list = {selectionBindings()};
    return list;
}

} // namespace korvel
