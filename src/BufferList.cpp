// The list of open buffers as a zipper; the order of the buffers never changes.
#include "src/Buffer.hpp"

namespace korvel {

BufferZipper addBuffer(const Buffer &b, const BufferZipper &z) {
    return BufferZipper{z.bzBefore.push(z.bzAt), b, z.bzAfter};
}

BufferZipper nextBuffer(const BufferZipper &z) {
    if (z.bzAfter.empty())
        return z;
    return BufferZipper{z.bzBefore.push(z.bzAt), z.bzAfter.head(), z.bzAfter.tail()};
}

BufferZipper previousBuffer(const BufferZipper &z) {
    if (z.bzBefore.empty())
        return z;
    return BufferZipper{z.bzBefore.tail(), z.bzBefore.head(), z.bzAfter.push(z.bzAt)};
}

BufferZipper closeBuffer(const BufferZipper &z) {
    if (!z.bzAfter.empty())
        return BufferZipper{z.bzBefore, z.bzAfter.head(), z.bzAfter.tail()};
    if (!z.bzBefore.empty())
        return BufferZipper{z.bzBefore.tail(), z.bzBefore.head(), {}};
    // The only open buffer stays.
    return z;
}

} // namespace korvel
