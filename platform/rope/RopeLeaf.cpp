// Making leaves: the part of the tree code that does not depend on the node capacities.
#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeScan.hpp"

#include <algorithm>
#include <cstring>

namespace korvel::rope {

// Copies bytes into a newly allocated leaf and sets its counts before handing it out as a pointer
// to const. One overload stores the character and newline counts it is given, while the other two
// obtain them from countText. Empty input gives null instead of an empty leaf.
NodePtr makeLeaf(std::string_view bytes, std::int64_t chars, std::int64_t newlines) {
    if (bytes.empty())
        return nullptr;
    auto leaf = std::make_shared<Leaf>();
    leaf->data = std::make_unique_for_overwrite<char[]>(bytes.size());
    std::memcpy(leaf->data.get(), bytes.data(), bytes.size());
    leaf->chars = chars;
    leaf->newlines = newlines;
    leaf->bytes = static_cast<std::int64_t>(bytes.size());
    return leaf;
}

NodePtr makeLeaf(std::string_view bytes) {
    ByteCounts c = countText(bytes.data(), bytes.size());
    return makeLeaf(bytes, c.chars, c.newlines);
}

// Positions run through a and on into b. With 5 bytes in a and the range [3, 8), the first copy
// takes 2 bytes and moves from to 5, then the second takes b's first 3.
NodePtr makeLeafOfJoin(std::string_view a, std::string_view b, std::size_t from, std::size_t to) {
    if (from >= to)
        return nullptr;
    auto leaf = std::make_shared<Leaf>();
    std::size_t n = to - from;
    leaf->data = std::make_unique_for_overwrite<char[]>(n);
    char *out = leaf->data.get();
    if (from < a.size()) {
        std::size_t take = std::min(a.size(), to) - from;
        std::memcpy(out, a.data() + from, take);
        out += take;
        from += take;
    }
    if (from < to)
        std::memcpy(out, b.data() + (from - a.size()), to - from);
    ByteCounts c = countText(leaf->data.get(), n);
    leaf->chars = c.chars;
    leaf->newlines = c.newlines;
    leaf->bytes = static_cast<std::int64_t>(n);
    return leaf;
}

} // namespace korvel::rope
