// Building a tree from one contiguous UTF-8 text: leaves cut at character boundaries,
// large texts cut in slices on several threads, then the levels above built bottom-up.
#include <malloc.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeScan.hpp"

namespace korvel::rope {

namespace {

// Below this a single thread is faster than starting others.
constexpr std::size_t kParallelBytes = std::size_t{8} << 20;
constexpr std::size_t kBytesPerThread = std::size_t{4} << 20;

// Each worker's leaves come from its own malloc arena, which glibc grows a little at a time
// under the process's address-space lock; the threads then queue on that lock for most of
// the build. Large growth steps take it rarely (pages are still only touched when used).
void growHeapsInLargeSteps() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_TOP_PAD, 64 << 20); });
}

void cutLeaves(std::string_view s, std::vector<NodePtr> &out) {
    const std::size_t max = limits().leafMax;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t left = s.size() - pos;
        std::size_t len = left <= max ? left : boundaryAtOrBelow(s.data() + pos, left, max);
        out.push_back(makeLeaf(s.substr(pos, len)));
        pos += len;
    }
}

std::size_t boundaryNear(std::string_view s, std::size_t at) {
    return boundaryAtOrBelow(s.data(), s.size(), std::min(at, s.size()));
}

// Replaces the short leaf at the end of leaves by its join with next (or with the leaf
// before it when next is null).
void joinShortTail(std::vector<NodePtr> &leaves, const NodePtr &next) {
    NodePtr a = next ? leaves.back() : leaves[leaves.size() - 2];
    NodePtr b = next ? next : leaves.back();
    leaves.resize(leaves.size() - (next ? 1 : 2));
    NodePtr joined = concat(a, b);
    if (joined->height == 0) {
        leaves.push_back(joined);
    } else {
        const Inner &in = asInner(*joined);
        leaves.insert(leaves.end(), in.kids(), in.kids() + in.count);
    }
}

bool isShort(const NodePtr &leaf) {
    return static_cast<std::size_t>(leaf->bytes) < limits().leafMin;
}

} // namespace

NodePtr build(std::string_view utf8) {
    if (utf8.empty())
        return nullptr;
    std::vector<NodePtr> leaves;
    if (utf8.size() < kParallelBytes) {
        leaves.reserve(utf8.size() / (limits().leafMax - 3) + 1);
        cutLeaves(utf8, leaves);
    } else {
        growHeapsInLargeSteps();
        std::size_t hw = std::max(1u, std::thread::hardware_concurrency());
        std::size_t parts = std::min(hw, utf8.size() / kBytesPerThread);
        struct Slice {
            std::string_view text;
            std::vector<NodePtr> leaves;
            std::exception_ptr error; // a failure on a worker, rethrown here
        };
        std::vector<Slice> slices(parts);
        std::size_t from = 0;
        for (std::size_t p = 0; p < parts; ++p) {
            std::size_t to =
                p + 1 == parts ? utf8.size() : boundaryNear(utf8, utf8.size() / parts * (p + 1));
            slices[p].text = utf8.substr(from, to - from);
            slices[p].leaves.reserve(slices[p].text.size() / (limits().leafMax - 3) + 1);
            from = to;
        }
        auto cut = [](Slice &s) {
            try {
                cutLeaves(s.text, s.leaves);
            } catch (...) {
                s.error = std::current_exception();
            }
        };
        std::vector<std::thread> threads;
        threads.reserve(parts);
        for (std::size_t p = 0; p < parts; ++p) {
            try {
                threads.emplace_back(cut, std::ref(slices[p]));
            } catch (const std::system_error &) {
                cut(slices[p]); // no thread to spare: cut this slice here
            }
        }
        for (auto &t : threads)
            t.join();
        for (auto &s : slices)
            if (s.error)
                std::rethrow_exception(s.error);
        std::size_t total = 0;
        for (auto &s : slices)
            total += s.leaves.size();
        leaves.reserve(total);
        for (auto &s : slices) {
            auto &part = s.leaves;
            if (part.empty())
                continue;
            // A slice may end in a short leaf; join it with the next slice's first leaf.
            if (!leaves.empty() && isShort(leaves.back())) {
                joinShortTail(leaves, part.front());
                leaves.insert(leaves.end(), part.begin() + 1, part.end());
            } else {
                leaves.insert(leaves.end(), part.begin(), part.end());
            }
        }
    }
    // The last leaf may be short too.
    if (leaves.size() >= 2 && isShort(leaves.back()))
        joinShortTail(leaves, nullptr);
    return buildFromLeaves(std::move(leaves));
}

} // namespace korvel::rope
