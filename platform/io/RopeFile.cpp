// Reading every byte of a file for the rope's file reader, a piece at a time: a regular file
// by several threads at once, each its own pieces with pread, and whatever follows the size
// it had when opened, or all of a pipe or device, in one stream.
#include "platform/io/RopePieces.hpp"

#include "platform/io/Descriptor.hpp"
#include "platform/io/IoFailure.hpp"
#include "platform/io/Memory.hpp"
#include "platform/text/Parallel.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel {

using namespace ropefile;

namespace {

constexpr const char *kOperation = "openFile";
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kMappedBytes = (kPieceBufferBytes + kPageBytes - 1) / kPageBytes * kPageBytes;

IoFailure failure(const std::string &path, int err) {
    return IoFailure::fromErrno(path, kOperation, err);
}

IoFailure tooLarge(const std::string &path) {
    return IoFailure(path, kOperation, ioErrorKind(ENOMEM), "larger than the memory available");
}

void setBlocking(const std::string &path, int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        throw failure(path, errno);
}

// Reads up to n bytes at offset at, fewer only at the end of the file.
std::size_t readAt(const std::string &path, int fd, char *into, std::size_t n, std::size_t at) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd, into + done, n - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw failure(path, errno);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Reads on from the current offset. A FIFO is opened without waiting for a writer; its first
// read tells whether one is there, and from then on it is read like any other stream.
class Stream {
public:
    Stream(const std::string &path, int fd, bool fifo) : path_(path), fd_(fd), fifo_(fifo) {}

    // Up to n bytes, fewer only at the end.
    std::size_t read(char *into, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            ssize_t got = ::read(fd_, into + done, n - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (fifo_) {
                // Without a writer a FIFO reads as ended at once; with one it has data, or
                // would block until some comes.
                if (got == 0)
                    throw IoFailure(path_, kOperation, ioErrorKind(EPIPE), "no writer");
                if (got < 0 && errno != EAGAIN)
                    throw failure(path_, errno);
                setBlocking(path_, fd_);
                fifo_ = false;
                got = std::max<ssize_t>(got, 0);
            } else if (got < 0) {
                throw failure(path_, errno);
            } else if (got == 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    const std::string &path_;
    int fd_;
    bool fifo_;
};

// Buffers handed on from one run of pieces to the next, so that each thread maps about one:
// mapping one for every run nearly doubles the time a large file takes.
class BufferPool {
public:
    BufferPool() { spare_.reserve(parallelThreads()); }
    PieceBuffer take() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!spare_.empty()) {
                PieceBuffer b = std::move(spare_.back());
                spare_.pop_back();
                return b;
            }
        }
        return newPieceBuffer();
    }
    // Never more than one a thread, so there is always room.
    void give(PieceBuffer b) {
        std::lock_guard<std::mutex> hold(lock_);
        if (b && spare_.size() < spare_.capacity())
            spare_.push_back(std::move(b));
    }

private:
    std::mutex lock_;
    std::vector<PieceBuffer> spare_;
};

// The pieces of [0, size) of a regular file, read in parallel; the offset where they end,
// which is size unless the file changed meanwhile.
std::size_t readPiecesAt(const std::string &path, int fd, std::size_t size,
                         std::vector<BytePiece> &pieces) {
    std::size_t count = (size + kRopeFilePieceBytes - 1) / kRopeFilePieceBytes;
    pieces.resize(count);
    std::size_t lastEnd = 0;
    BufferPool pool;
    forEachRunOfPieces(count, [&](std::size_t first, std::size_t last) {
        PieceBuffer buffer = pool.take(); // reused until a piece keeps it
        for (std::size_t k = first; k < last; ++k) {
            if (!buffer)
                buffer = newPieceBuffer();
            std::size_t from = k * kRopeFilePieceBytes;
            std::size_t nominal = std::min(kRopeFilePieceBytes, size - from);
            std::size_t got = readAt(path, fd, buffer.get(), nominal + kPieceLookahead, from);
            Span s = pieceSpan(buffer.get(), got, nominal, k == 0);
            std::string_view bytes(buffer.get() + s.begin, s.end - s.begin);
            pieces[k] = BytePiece::of(bytes, buffer);
            if (k + 1 == count)
                lastEnd = from + s.end;
        }
        pool.give(std::move(buffer));
    });
    return lastEnd;
}

// The pieces of the rest of a stream, up to its end, failing once more than maxBytes have
// been read in all (`read` of them already).
void readPiecesOn(const std::string &path, Stream &in, std::size_t read, std::size_t maxBytes,
                  std::vector<BytePiece> &pieces) {
    PieceBuffer buffer = newPieceBuffer();
    std::size_t carried = 0; // the start of a character cut at the end of the last piece
    for (;;) {
        std::size_t got = in.read(buffer.get() + carried, kRopeFilePieceBytes - carried);
        read += got;
        if (read > maxBytes)
            throw tooLarge(path);
        std::size_t have = carried + got;
        bool atEnd = have < kRopeFilePieceBytes;
        std::string_view bytes(buffer.get(), have);
        std::size_t keep = atEnd ? have : completeLength(bytes);
        carried = have - keep;
        // The piece may take the buffer over; the bytes carried are copied out of it after.
        const char *held = buffer.get();
        pieces.push_back(BytePiece::of(bytes.substr(0, keep), buffer));
        if (atEnd)
            return;
        if (!buffer)
            buffer = newPieceBuffer();
        std::memmove(buffer.get(), held + keep, carried);
    }
}

} // namespace

namespace ropefile {

void PieceBufferUnmap::operator()(char *p) const {
    ::munmap(p, kMappedBytes);
}

PieceBuffer newPieceBuffer() {
    void *p =
        ::mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return PieceBuffer(static_cast<char *>(p));
}

} // namespace ropefile

std::size_t readableBytes() {
    const std::size_t available = availableMemoryBytes();
    return available == SIZE_MAX ? available : available / 4 * 3;
}

RopeFileResult readRopeFile(const std::string &path, std::size_t maxBytes) {
    try {
        // Without O_NONBLOCK, opening a FIFO waits for a writer, possibly for ever.
        int raw;
        do
            raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        while (raw < 0 && errno == EINTR);
        if (raw < 0)
            throw failure(path, errno);
        Descriptor fd(raw);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            throw failure(path, errno);
        // Opening a directory for reading succeeds; reading it is what fails.
        if (S_ISDIR(st.st_mode))
            throw failure(path, EISDIR);
        if (S_ISCHR(st.st_mode))
            refuseTerminal(path, kOperation, fd.get());
        bool fifo = S_ISFIFO(st.st_mode);
        if (!fifo)
            setBlocking(path, fd.get());

        // The size is only a hint: the file may grow or shrink while it is read, and pipes
        // or devices report none.
        std::vector<BytePiece> pieces;
        std::size_t size =
            S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
        if (size > maxBytes)
            throw tooLarge(path);
        std::size_t end = size > 0 ? readPiecesAt(path, fd.get(), size, pieces) : 0;
        if (end > 0 && ::lseek(fd.get(), static_cast<off_t>(end), SEEK_SET) < 0)
            throw failure(path, errno);
        Stream rest(path, fd.get(), fifo);
        readPiecesOn(path, rest, end, maxBytes, pieces);
        return decodePieces(std::move(pieces));
    } catch (const std::bad_alloc &) {
        throw failure(path, ENOMEM);
    }
}

} // namespace korvel
