// The per-thread cache of freed inner-node blocks.
#include "platform/rope/NodePool.hpp"

namespace korvel::rope {

namespace {
// Trivially destructible, so it can still be read while thread-local objects are destroyed.
thread_local bool finished = false;
thread_local BlockCache cache;
} // namespace

BlockCache::~BlockCache() {
    finished = true;
    for (int i = 0; i < count_; ++i)
        ::operator delete(blocks_[i]);
}

void *BlockCache::take(std::size_t size) {
    if (count_ > 0 && size == size_)
        return blocks_[--count_];
    return ::operator new(size);
}

void BlockCache::give(void *p, std::size_t size) {
    if (count_ == 0)
        size_ = size;
    if (count_ < kCapacity && size == size_) {
        blocks_[count_++] = p;
        return;
    }
    ::operator delete(p);
}

BlockCache *blockCache() {
#if defined(__SANITIZE_ADDRESS__)
    return nullptr; // reused blocks would hide a use after free from the sanitizer
#else
    return finished ? nullptr : &cache;
#endif
}

} // namespace korvel::rope
