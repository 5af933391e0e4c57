// Visits the leaves of a tree in order, keeping the path so each step is amortised O(1).
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/rope/RopeNode.hpp"

namespace korvel::rope {

template <class Caps> class LeafWalker {
public:
    explicit LeafWalker(const RopeNode *root) {
        if (root)
            descend(root);
    }
    // The next leaf's bytes; empty after the last one.
    std::string_view next() {
        if (pending_) {
            auto text = pending_->text();
            pending_ = nullptr;
            return text;
        }
        while (!path_.empty() && path_.back().second + 1 >= path_.back().first->count)
            path_.pop_back();
        if (path_.empty())
            return {};
        auto &[node, index] = path_.back();
        ++index;
        descend(node->kids()[index].get());
        return next();
    }

private:
    void descend(const RopeNode *n) {
        while (n->height > 0) {
            const Inner<Caps> &in = asInner<Caps>(*n);
            path_.emplace_back(&in, 0);
            n = in.kids()[0].get();
        }
        pending_ = &asLeaf(*n);
    }
    std::vector<std::pair<const Inner<Caps> *, int>> path_;
    const Leaf *pending_ = nullptr;
};

} // namespace korvel::rope
