// Every key of every table, and the order of the tables in each mode's list.
#include "app/KeyTables.hpp"

#include "tests/app/AppTestUtil.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

using Command = EditorState (*)(const TermHandle &, const EditorState &);
using PairCommand = EditorAction (*)(char32_t, char32_t);

// One expected binding: a plain command, identified by its function, or a command
// made for a pair of characters, identified by what it does on a probe state.
struct Row {
    // Doubles as the lookup key and, through eventToString, as the trace that names the failing
    // key.
    InputEvent event;
    // A non-null value sends actsAs down the pointer comparison, so a row fills either this field
    // or pairCommand, not both.
    Command command = nullptr;
    // A factory rather than a command: actsAs calls it with open and close to build the action it
    // compares against.
    PairCommand pairCommand = nullptr;
    // Both characters stay zero in the rows of plain commands, where actsAs doesn't read them.
    char32_t open = 0;
    char32_t close = 0;
};

// Taking the function as a Command fixes its pointer type, and actsAs has to ask for exactly that
// type when it looks inside the bound action.
Row bind(InputEvent e, Command c) {
    return Row{std::move(e), c, nullptr, 0, 0};
}
// The key is given apart from the pair because they differ for a closing bracket: the row for )
// still carries ( and ) as its pair.
Row bindPair(InputEvent e, PairCommand c, char32_t open, char32_t close) {
    return Row{std::move(e), nullptr, c, open, close};
}
InputEvent k(char32_t c) {
    return charEvent(c);
}
InputEvent nk(KeyKind kind) {
    return namedEvent(kind);
}

// Every pair and quote command at once: the point sits inside all of them, and the
// selection covers "e|f" for the surround commands.
std::vector<EditorState> probes() {
    // Each pair encloses a different stretch of the text, which is what lets a binding made for
    // the wrong pair show up as a different result.
    EditorState command = stateWith("x'a\"b(c[d{e|f}g]h)i\"j'k");
    EditorState selection = command;
    selection._esMode = EditorMode::Selection;
    // The numbers follow the probe text without its marker: e is at offset 10, the point stands
    // before f at 11, and the length is 22. A change to the text has to be carried over here.
    selection.esSelection = SelectionState{SelectionMode::CharWise, {0, 10, 22}};
    return {command, selection};
}

::testing::AssertionResult actsAs(const EditorAction &bound, const Row &row) {
    if (row.command) {
        // target returns null unless the stored callable has exactly the type Command, so the same
        // function wrapped in a lambda would also count as another command.
        const Command *target = bound.target<Command>();
        if (!target || *target != row.command)
            return ::testing::AssertionFailure() << "bound to another command";
        return ::testing::AssertionSuccess();
    }
    // Two separately built actions can't be compared for equality, so a fresh one is made from the
    // row and both are run on the same states.
    EditorAction expected = row.pairCommand(row.open, row.close);
    for (const EditorState &probe : probes()) {
        ::testing::AssertionResult same = sameState(run(bound, probe), run(expected, probe));
        // The first difference ends the comparison, and returning the result itself keeps whatever
        // message sameState put into it.
        if (!same)
            return same;
    }
    return ::testing::AssertionSuccess();
}

// The size check and the lookups work together. If one listed key were missing and one unlisted
// key bound, the sizes would still agree but the lookup would fail. This holds as long as a list
// doesn't name the same event twice.
void expectTable(const std::string &name, const EditorBindset &table,
                 const std::optional<InputEvent> &prefix, const std::vector<Row> &rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(table.kmPrefix, prefix);
    EXPECT_EQ(table.kmBindings.size(), rows.size()) << "a key bound that is not listed";
    for (const Row &row : rows) {
        SCOPED_TRACE(eventToString(row.event));
        const EditorAction *bound = table.kmBindings.find(row.event);
        // The pointer is dereferenced next, so a missing key must stop here. ASSERT_NE returns
        // from this function alone: the remaining rows of this table are skipped, while the
        // calling test goes on to its next table.
        ASSERT_NE(bound, nullptr) << "not bound";
        EXPECT_TRUE(actsAs(*bound, row));
    }
}

// Gives eight rows: two for each of the three brackets, since either character selects the pair,
// and one for each quote, whose opening and closing characters are the same.
std::vector<Row> pairRows(PairCommand c) {
    return {
        bindPair(k(U'('), c, U'(', U')'), bindPair(k(U')'), c, U'(', U')'),
        bindPair(k(U'['), c, U'[', U']'), bindPair(k(U']'), c, U'[', U']'),
        bindPair(k(U'{'), c, U'{', U'}'), bindPair(k(U'}'), c, U'{', U'}'),
        bindPair(k(U'"'), c, U'"', U'"'), bindPair(k(U'\''), c, U'\'', U'\''),
    };
}

// The first list is taken by value, so it can be extended and returned without touching the
// caller's vector. Row order has no effect on expectTable, which looks rows up by event.
std::vector<Row> plus(std::vector<Row> a, const std::vector<Row> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The selection list copies these rows while the globals of this file are being initialised, which
// happens in order of definition, so this vector must stay above it.
const std::vector<Row> navigation = {
    bind(nk(KeyKind::Right), goRight),         bind(nk(KeyKind::Left), goLeft),
    bind(nk(KeyKind::Down), goDown),           bind(nk(KeyKind::Up), goUp),
    bind(nk(KeyKind::End), goEndOfLine),       bind(nk(KeyKind::Home), goStartOfLine),
    bind(nk(KeyKind::PageDown), goPageDown),   bind(nk(KeyKind::PageUp), goPageUp),
    bind(funEvent(2), toggleLineNumbers),      bind(funEvent(3), toggleSmartNewline),
    bind(funEvent(4), toggleSmartStartOfLine),
};

// Case matters: n moves one character right, N goes to the end of the line. The letters m, u, o
// and e are absent because they are the prefixes of other tables in the same mode.
const std::vector<Row> commandLetters = {
    bind(k(U'n'), goRight),
    bind(k(U'h'), goLeft),
    bind(k(U't'), goDown),
    bind(k(U'c'), goUp),
    bind(k(U'r'), goWordRight),
    bind(k(U'g'), goWordLeft),
    bind(k(U'N'), goEndOfLine),
    bind(k(U'H'), goStartOfLine),
    bind(k(U'T'), goPageDown),
    bind(k(U'C'), goPageUp),
    bind(k(U'w'), setMarkAtPoint),
    bind(k(U'p'), deleteCharForward),
    bind(k(U'.'), deleteCharBackward),
    bind(k(U'P'), deleteWordRight),
    bind(k(U'>'), deleteWordLeft),
    bind(k(U','), cleanupWhitespaceAtPoint),
    bind(k(U'q'), cutLineOrSelection),
    bind(k(U'j'), copyLineOrSelection),
    bind(k(U'k'), pasteClipboard),
    bind(k(U'z'), undoChange),
    bind(k(U'Z'), redoChange),
    bind(k(U's'), findForward),
    bind(k(U'S'), findBackward),
    bind(k(U' '), startSelection),
};

// Rows under a prefix hold just the second key. After m, t goes to the end of the text, while t
// alone moves down.
const std::vector<Row> prefixM = {
    bind(k(U't'), goEndOfText),     bind(k(U'c'), goStartOfText),     bind(k(U'm'), gotoLineDialog),
    bind(k(U'r'), jumpToChangeEnd), bind(k(U'g'), jumpToChangeStart), bind(k(U'w'), jumpToMark),
};

// The prefix letter can be a key of its own table too: pressing u twice gives insertAtPoint.
const std::vector<Row> prefixU = {
    bind(k(U'u'), insertAtPoint),       bind(k(U'n'), insertAfterPoint),
    bind(k(U'h'), insertBeforePoint),   bind(k(U't'), openLineBelow),
    bind(k(U'c'), openLineAbove),       bind(k(U'N'), insertAtEndOfLine),
    bind(k(U'H'), insertAtStartOfLine),
};

// Five letters and the eight pair keys make 13 rows. The letters don't collide with the pair
// characters, so the count check stays exact.
const std::vector<Row> prefixO = plus(
    {
        bind(k(U'n'), changeCharForward),
        bind(k(U'h'), changeCharBackward),
        bind(k(U'N'), changeToEndOfLine),
        bind(k(U'H'), changeToStartOfLine),
        bind(k(U'o'), changeLine),
    },
    pairRows(changePair));

// These two rows appear again in the editing list, because that mode has a single table and can't
// borrow this one.
const std::vector<Row> deleteKeys = {
    bind(nk(KeyKind::Del), deleteCharForward),
    bind(nk(KeyKind::Backspace), deleteCharBackward),
};

// The cut counterpart of the o table, but without n and h, so it has 11 rows. Binding either
// letter here would fail the size check.
const std::vector<Row> prefixE = plus(
    {
        bind(k(U'N'), cutToEndOfLine),
        bind(k(U'H'), cutToStartOfLine),
        bind(k(U'e'), cutLine),
    },
    pairRows(cutPair));

// Right and Left also occur without a modifier in the navigation table of the same mode, where
// they move the point, so the modifier has to count in the lookup.
const std::vector<Row> ctrlKeys = {
    bind(ctrlEvent(U'l'), redisplayCurrentBuffer),
    bind(namedEvent(KeyKind::Right, {InputModifier::Ctrl}), switchToNextBuffer),
    bind(namedEvent(KeyKind::Left, {InputModifier::Ctrl}), switchToPreviousBuffer),
    bind(ctrlEvent(U's'), saveCurrentBuffer),
    bind(ctrlEvent(U'o'), openFileDialog),
    bind(ctrlEvent(U'k'), closeCurrentBuffer),
    bind(ctrlEvent(U'q'), requestQuit),
};

// Home, End and the function keys are deliberately not listed, so binding one of them in this mode
// fails the size check. Esc and Meta with m both lead back to command mode.
const std::vector<Row> editing = {
    bind(nk(KeyKind::Right), goRight),         bind(nk(KeyKind::Left), goLeft),
    bind(nk(KeyKind::Down), goDown),           bind(nk(KeyKind::Up), goUp),
    bind(nk(KeyKind::PageDown), goPageDown),   bind(nk(KeyKind::PageUp), goPageUp),
    bind(nk(KeyKind::Del), deleteCharForward), bind(nk(KeyKind::Backspace), deleteCharBackward),
    bind(nk(KeyKind::Esc), exitToCommandMode), bind(metaEvent(U'm'), exitToCommandMode),
    bind(ctrlEvent(U'q'), requestQuit),
};

// One table serves the whole mode, so the navigation rows are merged in: 17 keys of its own, 8
// pair keys and 11 navigation keys make 36. Space toggles the selection mode here, whereas in
// command mode it starts a selection.
const std::vector<Row> selection = plus(plus(
                                            {
                                                bind(k(U'n'), goRight),
                                                bind(k(U'h'), goLeft),
                                                bind(k(U't'), goDown),
                                                bind(k(U'c'), goUp),
                                                bind(k(U'r'), goWordRight),
                                                bind(k(U'g'), goWordLeft),
                                                bind(k(U'N'), goEndOfLine),
                                                bind(k(U'H'), goStartOfLine),
                                                bind(k(U'T'), goPageDown),
                                                bind(k(U'C'), goPageUp),
                                                bind(k(U'o'), changeSelection),
                                                bind(k(U'q'), cutLineOrSelection),
                                                bind(k(U'j'), copyLineOrSelection),
                                                bind(k(U'k'), pasteClipboard),
                                                bind(k(U'a'), swapSelectionEnds),
                                                bind(k(U' '), toggleSelectionMode),
                                                bind(nk(KeyKind::Esc), exitToCommandMode),
                                            },
                                            pairRows(surroundSelection)),
                                        navigation);

TEST(KeyTables, EveryTableBindsExactlyItsKeys) {
    expectTable("navigationBindings", navigationBindings(), std::nullopt, navigation);
    expectTable("commandLetterBindings", commandLetterBindings(), std::nullopt, commandLetters);
    expectTable("prefixMBindings", prefixMBindings(), charEvent(U'm'), prefixM);
    expectTable("prefixUBindings", prefixUBindings(), charEvent(U'u'), prefixU);
    expectTable("prefixOBindings", prefixOBindings(), charEvent(U'o'), prefixO);
    expectTable("deleteKeyBindings", deleteKeyBindings(), std::nullopt, deleteKeys);
    expectTable("prefixEBindings", prefixEBindings(), charEvent(U'e'), prefixE);
    expectTable("ctrlBindings", ctrlBindings(), std::nullopt, ctrlKeys);
    expectTable("editingBindings", editingBindings(), std::nullopt, editing);
    expectTable("selectionBindings", selectionBindings(), std::nullopt, selection);
}

// Position i of the expected list is held against position i of the real one. Neighbouring tables
// bind different keys, so swapping two of them fails at both places.
TEST(KeyTables, EachModeLooksItsTablesUpInOrder) {
    const std::vector<std::tuple<std::string, std::optional<InputEvent>, std::vector<Row>>>
        command = {
            {"navigation", std::nullopt, navigation},
            {"commandLetter", std::nullopt, commandLetters},
            {"prefixM", charEvent(U'm'), prefixM},
            {"prefixU", charEvent(U'u'), prefixU},
            {"prefixO", charEvent(U'o'), prefixO},
            {"deleteKey", std::nullopt, deleteKeys},
            {"prefixE", charEvent(U'e'), prefixE},
            {"ctrl", std::nullopt, ctrlKeys},
        };
    // Must be fatal, because the loop below indexes the real list by the length of the expected
    // one.
    ASSERT_EQ(commandBindsets().size(), command.size());
    for (std::size_t i = 0; i < command.size(); ++i) {
        const auto &[name, prefix, rows] = command[i];
        expectTable("commandBindsets: " + name, commandBindsets()[i], prefix, rows);
    }
    ASSERT_EQ(editingBindsets().size(), 1u);
    expectTable("editingBindsets", editingBindsets()[0], std::nullopt, editing);
    ASSERT_EQ(selectionBindsets().size(), 1u);
    expectTable("selectionBindsets", selectionBindsets()[0], std::nullopt, selection);
}

// The lists are built once: every call hands out the same tables.
TEST(KeyTables, ListsAreBuiltOnce) {
    EXPECT_EQ(&commandBindsets(), &commandBindsets());
    // Index 1 is the command letter table. Equal addresses show that the list shares its entries
    // with the table handed out separately instead of holding a second copy.
    EXPECT_EQ(&commandBindsets()[1].kmBindings.entries(),
              &commandLetterBindings().kmBindings.entries());
}

} // namespace
} // namespace korvel
