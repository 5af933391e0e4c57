// Key-binding tables, lookup with prefix keys, keyboard layouts and the names of keys.
#pragma once

#include "platform/term/InputEvent.hpp"
#include "platform/text/OrderedMap.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvel {

// A table: the optional prefix key under which its bindings are reached, and the
// bindings themselves (for a prefix table, the keys pressed after the prefix).
template <class A> struct Bindset {
    std::optional<InputEvent> kmPrefix;
    OrderedMap<InputEvent, A> kmBindings;
};

// The result of a lookup: Match with the bound action, NoMatch, or Prefix.
// Built with Match<A>::match(a), Match<A>::noMatch(), Match<A>::prefix(); told apart
// with isMatch() / isNoMatch() / isPrefix(), the action read with action().
template <class A> class Match {
public:
    enum class Kind { Match, NoMatch, Prefix };
    [[nodiscard]] static Match match(A action) { return Match(Kind::Match, std::move(action)); }
    [[nodiscard]] static Match noMatch() { return Match(Kind::NoMatch, std::nullopt); }
    [[nodiscard]] static Match prefix() { return Match(Kind::Prefix, std::nullopt); }
    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] bool isMatch() const { return kind_ == Kind::Match; }
    [[nodiscard]] bool isNoMatch() const { return kind_ == Kind::NoMatch; }
    [[nodiscard]] bool isPrefix() const { return kind_ == Kind::Prefix; }
    [[nodiscard]] const A& action() const { return *action_; } // only when isMatch()

private:
    Match(Kind k, std::optional<A> a) : kind_(k), action_(std::move(a)) {}
    Kind kind_;
    std::optional<A> action_;
};

enum class KeyboardLayout { Qwerty, Dvorak };

// One table, given the prefix pending (if any) and the event just received.
template <class A>
[[nodiscard]] Match<A> lookup(const std::optional<InputEvent>& pending, const InputEvent& event,
                              const Bindset<A>& table) {
    if (!pending) {
        if (!table.kmPrefix) {
            if (const A* a = table.kmBindings.find(event)) return Match<A>::match(*a);
            return Match<A>::noMatch();
        }
        return event == *table.kmPrefix ? Match<A>::prefix() : Match<A>::noMatch();
    }
    if (!table.kmPrefix || !(*pending == *table.kmPrefix)) return Match<A>::noMatch();
    if (const A* a = table.kmBindings.find(event)) return Match<A>::match(*a);
    return Match<A>::noMatch();
}

// The first result over the tables that is not NoMatch (spelled lookup' elsewhere).
template <class A>
[[nodiscard]] Match<A> lookup_(const std::optional<InputEvent>& pending, const InputEvent& event,
                               const std::vector<Bindset<A>>& tables) {
    for (const Bindset<A>& t : tables) {
        Match<A> m = lookup(pending, event, t);
        if (!m.isNoMatch()) return m;
    }
    return Match<A>::noMatch();
}

// Text forms, a debugging aid. `precedence` is that of the context: a form made of a
// constructor and arguments is wrapped in parentheses at 11 or more (as an argument).
// An event reads `Key "ctrl-x"` (its display name), `Resize 80 24`, `Mouse`, `Paste` or
// `Focus`; an optional event `Nothing` or `Just (Key "f2")`; an ordered map
// `fromList [(k,v),...]` in ascending key order. showAction(a, precedence) gives the text
// form of an action.
[[nodiscard]] std::string showEvent(const InputEvent& e, int precedence = 0);
[[nodiscard]] std::string showOptionalEvent(const std::optional<InputEvent>& e,
                                            int precedence = 0);

template <class A, class ShowAction>
[[nodiscard]] std::string showMatch(const Match<A>& m, const ShowAction& showAction,
                                    int precedence = 0) {
    if (m.isNoMatch()) return "NoMatch";
    if (m.isPrefix()) return "Prefix";
    std::string body = "Match " + std::string(showAction(m.action(), 11));
    return precedence >= 11 ? "(" + body + ")" : body;
}

// A sequence of results in list notation: `[Match 1,NoMatch,Prefix]`.
template <class A, class ShowAction>
[[nodiscard]] std::string showMatches(const std::vector<Match<A>>& ms,
                                      const ShowAction& showAction) {
    std::string out = "[";
    for (std::size_t i = 0; i < ms.size(); ++i) {
        if (i > 0) out += ",";
        out += showMatch(ms[i], showAction, 0);
    }
    return out + "]";
}

template <class A, class ShowAction>
[[nodiscard]] std::string showBindset(const Bindset<A>& table, const ShowAction& showAction,
                                      int precedence = 0) {
    std::string map = "fromList [";
    bool first = true;
    for (const auto& [event, action] : table.kmBindings) {
        if (!first) map += ",";
        first = false;
        map += "(" + showEvent(event, 0) + "," + std::string(showAction(action, 0)) + ")";
    }
    map += "]";
    std::string body = "Bindset {kmPrefix = " + showOptionalEvent(table.kmPrefix, 0) +
                       ", kmBindings = " + map + "}";
    return precedence >= 11 ? "(" + body + ")" : body;
}

// Names of keys for display: "ctrl-s", "meta-m", "f2", "shift-ctrl-left".
[[nodiscard]] std::string modToString(InputModifier m);
[[nodiscard]] std::string modsToString(const std::vector<InputModifier>& ms);
[[nodiscard]] std::string keyToString(const InputKey& k);
[[nodiscard]] std::string eventToString(const InputEvent& e);

} // namespace korvel
