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

// Names of keys for display: "ctrl-s", "meta-m", "f2", "shift-ctrl-left".
[[nodiscard]] std::string modToString(InputModifier m);
[[nodiscard]] std::string modsToString(const std::vector<InputModifier>& ms);
[[nodiscard]] std::string keyToString(const InputKey& k);
[[nodiscard]] std::string eventToString(const InputEvent& e);

} // namespace korvel
