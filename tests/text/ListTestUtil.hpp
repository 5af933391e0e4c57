// Persistent lists in tests: built from items, their items in order, the list backwards.
#pragma once

#include "platform/text/List.hpp"

#include <vector>

namespace korvel::test {

template <class T> std::vector<T> items(const List<T> &list) {
    return std::vector<T>(list.begin(), list.end());
}

template <class T> List<T> listOf(const std::vector<T> &items) {
    List<T> r;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        r = List<T>::cons(*it, std::move(r));
    return r;
}

template <class T> List<T> reversed(const List<T> &list) {
    List<T> r;
    for (const T &x : list)
        r = r.push(x);
    return r;
}

} // namespace korvel::test
