// Reading persistent lists in tests: their items in order, and the list backwards.
#pragma once

#include "platform/text/List.hpp"

#include <vector>

namespace korvel::test {

template <class T> std::vector<T> items(const List<T> &list) {
    return std::vector<T>(list.begin(), list.end());
}

template <class T> List<T> reversed(const List<T> &list) {
    List<T> r;
    for (const T &x : list)
        r = r.push(x);
    return r;
}

} // namespace korvel::test
