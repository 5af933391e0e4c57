// Lookup with prefix keys over one table and over ordered lists of tables.
#include "src/Bindset.hpp"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using M = Match<int>;

// A table with a prefix holds the second keys of two-key commands; without one, its keys are bound
// directly.
Bindset<int> table(std::optional<InputEvent> prefix, std::vector<std::pair<InputEvent, int>> b) {
    return Bindset<int>{std::move(prefix), mapFromList(std::move(b))};
}

// Results are compared as text, so a failing case prints which kind of match came back. The
// precedence is ignored, as the bound numbers here are not negative.
std::string show(const M &m) {
    return showMatch(m, [](int a, int) { return std::to_string(a); });
}

const InputEvent kX = charEvent(U'x');
const InputEvent kY = charEvent(U'y');
const InputEvent kCtrlX = ctrlEvent(U'x');
const InputEvent kCtrlC = ctrlEvent(U'c');

TEST(Bindset, LookupDecidesByPendingPrefixAndTablePrefix) {
    // The same key plays different parts: ctrl-x is an ordinary binding in plain, but in prefixed
    // it is both the prefix and one of the second keys.
    const Bindset<int> plain = table(std::nullopt, {{kX, 1}, {kCtrlX, 2}});
    const Bindset<int> prefixed = table(kCtrlX, {{kX, 3}, {kCtrlX, 4}});
    struct Case {
        const char *name;
        std::optional<InputEvent> pending;
        InputEvent event;
        const Bindset<int> *table;
        std::string expected;
    };
    // Bindings are consulted only when the pending prefix equals the table's own, with no prefix
    // on either side counting as equal. With nothing pending, the table's prefix key gives Prefix.
    // Everything else is NoMatch, so a pending ctrl-c finds nothing under ctrl-x.
    const Case cases[] = {
        {"direct binding", std::nullopt, kX, &plain, "Match 1"},
        {"direct, unbound", std::nullopt, kY, &plain, "NoMatch"},
        {"prefix key", std::nullopt, kCtrlX, &prefixed, "Prefix"},
        {"prefix table ignores its bindings without the prefix", std::nullopt, kX, &prefixed,
         "NoMatch"},
        {"pending prefix, table without prefix", kCtrlX, kX, &plain, "NoMatch"},
        {"second key after the prefix", kCtrlX, kX, &prefixed, "Match 3"},
        {"the prefix key again as the second key", kCtrlX, kCtrlX, &prefixed, "Match 4"},
        {"second key unbound", kCtrlX, kY, &prefixed, "NoMatch"},
        {"another pending prefix", kCtrlC, kX, &prefixed, "NoMatch"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(lookup(c.pending, c.event, *c.table)), c.expected);
    }
}

TEST(Bindset, FirstTableThatIsNotNoMatchWins) {
    const Bindset<int> plainX = table(std::nullopt, {{kX, 1}});
    const Bindset<int> plainCtrlX = table(std::nullopt, {{kCtrlX, 2}});
    const Bindset<int> prefixA = table(kCtrlX, {{kX, 3}});
    const Bindset<int> prefixB = table(kCtrlX, {{kX, 4}, {kY, 5}});
    struct Case {
        const char *name;
        std::vector<Bindset<int>> tables;
        std::optional<InputEvent> pending;
        InputEvent event;
        std::string expected;
    };
    // The order of the list is the priority, and Prefix ends the search just as a match does. With
    // ctrl-x pending and y pressed, plainX has no prefix and prefixA has no y, so both give
    // NoMatch and the 5 in prefixB is reached.
    const Case cases[] = {
        {"no tables", {}, std::nullopt, kX, "NoMatch"},
        {"no tables, pending", {}, kCtrlX, kX, "NoMatch"},
        {"earlier prefix hides later match", {prefixA, plainCtrlX}, std::nullopt, kCtrlX, "Prefix"},
        {"earlier match hides later prefix",
         {plainCtrlX, prefixA},
         std::nullopt,
         kCtrlX,
         "Match 2"},
        {"earlier match hides later match",
         {plainX, table(std::nullopt, {{kX, 9}})},
         std::nullopt,
         kX,
         "Match 1"},
        {"same prefix: first binding wins", {plainX, prefixA, prefixB}, kCtrlX, kX, "Match 3"},
        {"same prefix: later table consulted", {plainX, prefixA, prefixB}, kCtrlX, kY, "Match 5"},
        {"pending prefix no table has", {plainX, prefixA}, kCtrlC, kX, "NoMatch"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(lookup_(c.pending, c.event, c.tables)), c.expected);
    }
}

TEST(Bindset, ModifierOrderMakesDifferentEvents) {
    // The modifiers are the same two in another order. Events compare them in sequence, so a
    // binding has to list them in the order in which the event delivers them.
    const InputEvent shiftCtrl =
        namedEvent(KeyKind::Left, {InputModifier::Shift, InputModifier::Ctrl});
    const InputEvent ctrlShift =
        namedEvent(KeyKind::Left, {InputModifier::Ctrl, InputModifier::Shift});
    const Bindset<int> t = table(std::nullopt, {{shiftCtrl, 1}});
    EXPECT_TRUE(lookup(std::nullopt, shiftCtrl, t).isMatch());
    EXPECT_TRUE(lookup(std::nullopt, ctrlShift, t).isNoMatch());
    EXPECT_TRUE(lookup(std::nullopt, namedEvent(KeyKind::Left), t).isNoMatch());
}

// Both operators are tried on an equal and an unequal pair, so neither can give a fixed answer
// unnoticed.
TEST(Bindset, KeyboardLayoutEquality) {
    EXPECT_TRUE(KeyboardLayout::Qwerty == KeyboardLayout::Qwerty);
    EXPECT_FALSE(KeyboardLayout::Qwerty != KeyboardLayout::Qwerty);
    EXPECT_TRUE(KeyboardLayout::Qwerty != KeyboardLayout::Dvorak);
    EXPECT_FALSE(KeyboardLayout::Qwerty == KeyboardLayout::Dvorak);
}

TEST(Bindset, TextForms) {
    // The text forms follow Haskell's Show: a precedence of 11 means an argument position, where a
    // negative number needs parentheses. So -1 becomes (-1), while 7 stays as it is.
    auto showInt = [](int a, int precedence) {
        std::string s = std::to_string(a);
        return a < 0 && precedence >= 11 ? "(" + s + ")" : s;
    };
    EXPECT_EQ(showMatch(M::match(-1), showInt), "Match (-1)");
    // Match takes an argument, so at 11 it is parenthesized itself. NoMatch and Prefix are single
    // words and stay bare at the same precedence.
    EXPECT_EQ(showMatch(M::match(7), showInt, 11), "(Match 7)");
    EXPECT_EQ(showMatch(M::noMatch(), showInt, 11), "NoMatch");
    EXPECT_EQ(showMatch(M::prefix(), showInt, 11), "Prefix");
    EXPECT_EQ(showMatches(std::vector<M>{M::match(1), M::noMatch(), M::prefix()}, showInt),
              "[Match 1,NoMatch,Prefix]");
    EXPECT_EQ(showMatches(std::vector<M>{}, showInt), "[]");

    // Inside a pair the value is not in an argument position, so -3 is shown without parentheses.
    // The prefix follows Just and therefore gets them.
    const Bindset<int> prefixed = table(kCtrlX, {{kY, 2}, {funEvent(2), -3}});
    EXPECT_EQ(showBindset(prefixed, showInt),
              "Bindset {kmPrefix = Just (Key \"ctrl-x\"), kmBindings = "
              "fromList [(Key \"y\",2),(Key \"f2\",-3)]}");
    // The record form is parenthesized at 11 even when the table is empty and has no prefix.
    EXPECT_EQ(showBindset(table(std::nullopt, {}), showInt, 11),
              "(Bindset {kmPrefix = Nothing, kmBindings = fromList []})");
    EXPECT_EQ(showEvent(resizeEvent(80, 24), 11), "(Resize 80 24)");
}

} // namespace
} // namespace korvel
