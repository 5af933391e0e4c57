// The descriptor owner, the loop that writes all of a run of bytes, and the terminal check.
#include "platform/io/Descriptor.hpp"

#include "platform/io/IoFailure.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/uio.h>
#include <unistd.h>

namespace korvel {

namespace {

// Writes iov[0..count) in order; the entries are used up as they are written.
bool writeVectors(int fd, iovec *iov, std::size_t count) {
    std::size_t first = 0;
    while (first < count) {
        if (iov[first].iov_len == 0) {
            ++first;
            continue;
        }
        int batch = static_cast<int>(std::min<std::size_t>(count - first, IOV_MAX));
        ssize_t n = ::writev(fd, iov + first, batch);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // nothing taken of a non-empty write: it would never end
            return false;
        }
        auto done = static_cast<std::size_t>(n);
        while (first < count && done >= iov[first].iov_len)
            done -= iov[first++].iov_len;
        if (done > 0) {
            iov[first].iov_base = static_cast<char *>(iov[first].iov_base) + done;
            iov[first].iov_len -= done;
        }
    }
    return true;
}

} // namespace

Descriptor::~Descriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool Descriptor::close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

bool writeAll(int fd, std::string_view bytes) {
    iovec one{const_cast<char *>(bytes.data()), bytes.size()};
    return writeVectors(fd, &one, 1);
}

bool writeAll(int fd, const std::vector<std::string_view> &pieces) {
    std::vector<iovec> iov;
    iov.reserve(pieces.size());
    for (std::string_view p : pieces)
        iov.push_back({const_cast<char *>(p.data()), p.size()});
    return writeVectors(fd, iov.data(), iov.size());
}

void refuseTerminal(const std::string &path, const char *operation, int fd) {
    if (::isatty(fd))
        throw IoFailure(path, operation, ioErrorKind(EISDIR), "a terminal");
}

} // namespace korvel
