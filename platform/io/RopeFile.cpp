// Reading every byte of a file for the rope's file reader.
#include "platform/io/RopeFile.hpp"

#include "platform/io/IoFailure.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The file's bytes in anonymous memory of our own: no zero fill as a std::string would do,
// and huge pages where the system allows them, so that touching the pages of a large file
// costs little.
class Bytes {
public:
    Bytes() = default;
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    ~Bytes() {
        if (data_)
            ::munmap(data_, capacity_);
    }
    [[nodiscard]] char *data() const { return data_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    std::size_t size = 0;

    // Throws std::bad_alloc when the memory cannot be had.
    void reserve(std::size_t n) {
        if (n <= capacity_)
            return;
        n = (n + kHugePage - 1) / kHugePage * kHugePage;
        void *p =
            data_ ? ::mremap(data_, capacity_, n, MREMAP_MAYMOVE)
                  : ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(p, n, MADV_HUGEPAGE);
        data_ = static_cast<char *>(p);
        capacity_ = n;
    }

private:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    char *data_ = nullptr;
    std::size_t capacity_ = 0;
};

// Large files are read by several threads at once, each its own part with pread.
constexpr std::size_t kParallelReadBytes = std::size_t{32} << 20;
constexpr std::size_t kBytesPerReader = std::size_t{8} << 20;
constexpr unsigned kMaxReaders = 8;

// Reads [from, to) of the file into the same range of into and gives the count read, short
// at an early end of file or after a failed read, whose error number goes to err.
std::size_t readPart(int fd, char *into, std::size_t from, std::size_t to, int &err) {
    std::size_t at = from;
    while (at < to) {
        ssize_t got = ::pread(fd, into + at, to - at, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (got == 0)
            break;
        at += static_cast<std::size_t>(got);
    }
    return at - from;
}

// Reads in parallel the size the file had when opened. False when it turned out shorter,
// so the reading must start again from the beginning.
bool readInParallel(const std::string &path, int fd, Bytes &bytes, std::size_t size) {
    unsigned parts =
        static_cast<unsigned>(std::clamp<std::size_t>(size / kBytesPerReader, 1, kMaxReaders));
    std::vector<char> complete(parts, 0); // not vector<bool>: each reader writes its own
    std::vector<int> errs(parts, 0);
    {
        std::vector<std::jthread> readers;
        for (unsigned k = 1; k < parts; ++k)
            readers.emplace_back([&, k] {
                std::size_t from = size / parts * k;
                std::size_t to = k + 1 == parts ? size : size / parts * (k + 1);
                complete[k] = readPart(fd, bytes.data(), from, to, errs[k]) == to - from;
            });
        complete[0] = readPart(fd, bytes.data(), 0, size / parts, errs[0]) == size / parts;
    }
    for (int err : errs)
        if (err != 0)
            throw IoFailure::fromErrno(path, kOperation, err);
    for (char whole : complete)
        if (!whole)
            return false;
    bytes.size = size;
    return true;
}

void readAll(const std::string &path, Bytes &bytes) {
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

    // The size is only a hint: the file may grow or shrink while it is read, and pipes or
    // devices report none.
    std::size_t hint =
        S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    bytes.reserve(hint + 1);
    if (hint >= kParallelReadBytes && !readInParallel(path, fd.get(), bytes, hint))
        bytes.size = 0;
    // Whatever follows, or everything when the parallel read did not apply, in one stream.
    if (bytes.size > 0 && ::lseek(fd.get(), static_cast<off_t>(bytes.size), SEEK_SET) < 0)
        throw IoFailure::fromErrno(path, kOperation, errno);
    for (;;) {
        if (bytes.size == bytes.capacity())
            bytes.reserve(bytes.capacity() * 2);
        ssize_t got = ::read(fd.get(), bytes.data() + bytes.size, bytes.capacity() - bytes.size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw IoFailure::fromErrno(path, kOperation, errno);
        }
        if (got == 0)
            break;
        bytes.size += static_cast<std::size_t>(got);
    }
}

} // namespace

RopeFileResult readRopeFile(const std::string &path) {
    Bytes bytes;
    readAll(path, bytes);
    return decodeRopeBytes(std::string_view(bytes.data(), bytes.size));
}

} // namespace korvel
