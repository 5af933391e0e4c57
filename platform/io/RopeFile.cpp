// Reading every byte of a file for the rope's file reader.
#include "platform/io/RopeFile.hpp"

#include "platform/io/IoFailure.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel {

namespace {

constexpr const char *kOperation = "openFile";

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

// Bytes without the zero fill of a std::string, which would double the cost of touching
// a large file's pages.
struct Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;

    void reserve(std::size_t n) {
        if (n <= capacity)
            return;
        auto grown = std::make_unique_for_overwrite<char[]>(n);
        if (size > 0)
            std::memcpy(grown.get(), data.get(), size);
        data = std::move(grown);
        capacity = n;
    }
};

Bytes readAll(const std::string &path) {
    int raw;
    do
        raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (raw < 0 && errno == EINTR);
    if (raw < 0)
        throw IoFailure::fromErrno(path, kOperation, errno);
    Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw IoFailure::fromErrno(path, kOperation, errno);
    // Opening a directory for reading succeeds; reading it is what fails.
    if (S_ISDIR(st.st_mode))
        throw IoFailure::fromErrno(path, kOperation, EISDIR);

    Bytes bytes;
    // The size is only a hint: the file may grow or shrink while it is read, and pipes or
    // devices report none.
    bytes.reserve(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1
                                                        : std::size_t{1} << 16);
    for (;;) {
        if (bytes.size == bytes.capacity)
            bytes.reserve(bytes.capacity * 2);
        ssize_t got = ::read(fd.get(), bytes.data.get() + bytes.size, bytes.capacity - bytes.size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw IoFailure::fromErrno(path, kOperation, errno);
        }
        if (got == 0)
            break;
        bytes.size += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace

RopeFileResult readRopeFile(const std::string &path) {
    Bytes bytes = readAll(path);
    return decodeRopeBytes(std::string_view(bytes.data.get(), bytes.size));
}

} // namespace korvel
