// Immutable map ordered by its keys' total order (operator<), built once and shared.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace korvel {

template <class K, class V> class OrderedMap {
    // Sorted by key, keys distinct; shared so that copying a table copies a pointer.
    std::shared_ptr<const std::vector<std::pair<K, V>>> entries_;

public:
    OrderedMap() : entries_(std::make_shared<const std::vector<std::pair<K, V>>>()) {}
    explicit OrderedMap(std::vector<std::pair<K, V>> sortedUnique)
        : entries_(std::make_shared<const std::vector<std::pair<K, V>>>(std::move(sortedUnique))) {}

    [[nodiscard]] const std::vector<std::pair<K, V>>& entries() const { return *entries_; }
    [[nodiscard]] std::size_t size() const { return entries_->size(); }
    [[nodiscard]] bool empty() const { return entries_->empty(); }
    auto begin() const { return entries_->begin(); }
    auto end() const { return entries_->end(); }

    // nullptr when the key is not bound; allocates nothing.
    [[nodiscard]] const V* find(const K& key) const {
        auto it = std::lower_bound(entries_->begin(), entries_->end(), key,
                                   [](const std::pair<K, V>& e, const K& k) { return e.first < k; });
        if (it == entries_->end() || key < it->first) return nullptr;
        return &it->second;
    }
};

// From a list of pairs; a later pair for the same key replaces an earlier one.
template <class K, class V>
[[nodiscard]] OrderedMap<K, V> mapFromList(std::vector<std::pair<K, V>> pairs) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<K, V>> out;
    out.reserve(pairs.size());
    for (auto& p : pairs) {
        if (!out.empty() && !(out.back().first < p.first))
            out.back() = std::move(p);
        else
            out.push_back(std::move(p));
    }
    return OrderedMap<K, V>(std::move(out));
}

template <class K, class V>
[[nodiscard]] const V* mapLookup(const K& key, const OrderedMap<K, V>& m) {
    return m.find(key);
}

// Union in which the left map wins on a common key.
template <class K, class V>
[[nodiscard]] OrderedMap<K, V> mapUnion(const OrderedMap<K, V>& left, const OrderedMap<K, V>& right) {
    std::vector<std::pair<K, V>> out;
    out.reserve(left.size() + right.size());
    auto a = left.begin(), b = right.begin();
    while (a != left.end() || b != right.end()) {
        if (b == right.end() || (a != left.end() && a->first < b->first)) {
            out.push_back(*a++);
        } else if (a == left.end() || b->first < a->first) {
            out.push_back(*b++);
        } else {
            out.push_back(*a++);
            ++b;
        }
    }
    return OrderedMap<K, V>(std::move(out));
}

} // namespace korvel
