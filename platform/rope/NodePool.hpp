// A per-thread cache of freed inner-node blocks: an edit allocates and frees a few dozen
// nodes of one size, and reusing them is several times cheaper than the general heap.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace korvel::rope {

class BlockCache {
public:
    static constexpr int kCapacity = 256;
    ~BlockCache();
    void *take(std::size_t size);
    void give(void *p, std::size_t size);

private:
    void *blocks_[kCapacity];
    int count_ = 0;
    std::size_t size_ = 0; // all cached blocks have this size
};

// The calling thread's cache, or null once the thread is finishing.
BlockCache *blockCache();

template <class T> struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U> PoolAllocator(const PoolAllocator<U> &) {}
    T *allocate(std::size_t n) {
        if (BlockCache *c = n == 1 ? blockCache() : nullptr)
            return static_cast<T *>(c->take(sizeof(T)));
        return static_cast<T *>(::operator new(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) {
        if (BlockCache *c = n == 1 ? blockCache() : nullptr)
            return c->give(p, sizeof(T));
        ::operator delete(p);
    }
    template <class U> bool operator==(const PoolAllocator<U> &) const { return true; }
};

} // namespace korvel::rope
