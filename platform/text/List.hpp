// Persistent singly linked list: push and pop in O(1), tails shared between versions.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace korvel {

template <class T> class List {
    struct Cell {
        T head;
        std::shared_ptr<Cell> tail;
        // A long history would otherwise be freed recursively and overflow the stack:
        // unlink the cells that only this one reaches, one at a time.
        ~Cell() {
            std::shared_ptr<Cell> next = std::move(tail);
            while (next && next.use_count() == 1) {
                std::shared_ptr<Cell> after = std::move(next->tail);
                next = std::move(after);
            }
        }
    };
    // Cells reachable from a published list are never written again; only a cell's
    // destructor unlinks its tail, once nobody else can reach it.
    std::shared_ptr<Cell> cell_;

    explicit List(std::shared_ptr<Cell> c) : cell_(std::move(c)) {}

public:
    List() = default;
    List(std::initializer_list<T> items) {
        std::vector<T> v(items);
        for (auto it = v.rbegin(); it != v.rend(); ++it) *this = cons(*it, std::move(*this));
    }
    List(const List&) = default;
    List(List&&) noexcept = default;
    List& operator=(const List&) = default;
    List& operator=(List&&) noexcept = default;

    ~List() = default;

    [[nodiscard]] static List cons(T head, List tail) {
        return List(std::make_shared<Cell>(Cell{std::move(head), std::move(tail.cell_)}));
    }

    [[nodiscard]] bool empty() const { return !cell_; }
    // Only on a non-empty list.
    [[nodiscard]] const T& head() const { return cell_->head; }
    [[nodiscard]] List tail() const { return List(cell_->tail); }
    [[nodiscard]] List push(T head) const { return cons(std::move(head), *this); }

    // O(n).
    [[nodiscard]] std::size_t size() const {
        std::size_t n = 0;
        for (const Cell* c = cell_.get(); c; c = c->tail.get()) ++n;
        return n;
    }
    // True when both lists are the same cells (not merely equal elements).
    [[nodiscard]] bool sharesWith(const List& o) const { return cell_ == o.cell_; }

    class iterator {
        const Cell* c_ = nullptr;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        iterator() = default;
        explicit iterator(const Cell* c) : c_(c) {}
        reference operator*() const { return c_->head; }
        pointer operator->() const { return &c_->head; }
        iterator& operator++() {
            c_ = c_->tail.get();
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++*this;
            return t;
        }
        bool operator==(const iterator& o) const { return c_ == o.c_; }
    };
    [[nodiscard]] iterator begin() const { return iterator(cell_.get()); }
    [[nodiscard]] iterator end() const { return iterator(); }

    friend bool operator==(const List& a, const List& b) {
        const Cell* x = a.cell_.get();
        const Cell* y = b.cell_.get();
        while (x && y) {
            if (x == y) return true;
            if (!(x->head == y->head)) return false;
            x = x->tail.get();
            y = y->tail.get();
        }
        return x == y;
    }
};

} // namespace korvel
