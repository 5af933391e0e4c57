// Writing a text to a file: encoding it, then replacing the file by a rename or rewriting it
// in place.
#include "platform/io/TextFile.hpp"

#include "platform/io/Descriptor.hpp"
#include "platform/io/IoFailure.hpp"
#include "platform/text/LocaleEncoding.hpp"
#include "platform/text/TextUtil.hpp"
#include "platform/text/Utf8.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace korvel {

namespace {

using Pieces = std::vector<std::string_view>;

[[noreturn]] void fail(const std::string &path, const char *operation, int err) {
    throw IoFailure::fromErrno(path, operation, err);
}

std::size_t sizeOf(const Pieces &pieces) {
    std::size_t n = 0;
    for (auto p : pieces)
        n += p.size();
    return n;
}

// fsync where the file supports it: devices and pipes answer EINVAL and have nothing to keep.
bool syncFile(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

void writeBytes(const std::string &path, const Descriptor &fd, const Pieces &bytes) {
    if (!writeAll(fd.get(), bytes))
        fail(path, "writeFile", errno);
}

void syncAndClose(const std::string &path, Descriptor &fd) {
    if (!syncFile(fd.get()))
        fail(path, "syncFile", errno);
    if (!fd.close())
        fail(path, "closeFile", errno);
}

// Before an in-place rewrite overwrites anything, the file must be known to take the new
// size: the limit on file size is checked, and blocks past the old end are allocated.
void claimSize(const std::string &path, int fd, off_t oldSize, off_t newSize) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(newSize) > limit.rlim_cur) {
        fail(path, "writeFile", EFBIG);
    }
    if (newSize <= oldSize)
        return;
    int err = ::posix_fallocate(fd, oldSize, newSize - oldSize);
    if (err != 0) {
        // A partial allocation may have grown the file; the old contents are all still there.
        (void)::ftruncate(fd, oldSize);
        fail(path, "writeFile", err);
    }
}

// The file a failed save created through a dangling symbolic link: removed again, so that a
// failure leaves nothing new behind.
struct CreatedTarget {
    std::string link;
    bool keep = false;
    ~CreatedTarget() {
        if (keep || link.empty())
            return;
        std::unique_ptr<char, decltype(&std::free)> made(::realpath(link.c_str(), nullptr),
                                                         &std::free);
        if (made)
            ::unlink(made.get());
    }
};

// Rewrites the file itself, so that its links, owner, mode and type stay. `st` is its status;
// without one the file is created (the target of a dangling symbolic link).
void writeInPlace(const std::string &path, const std::string &target, const struct stat *st,
                  const Pieces &bytes) {
    // Without O_NONBLOCK, opening a FIFO that nobody reads would wait for a reader forever.
    int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (st ? 0 : O_CREAT);
    Descriptor fd(::open(target.c_str(), flags, 0666));
    if (fd.get() < 0) {
        if (errno == ENXIO && st && S_ISFIFO(st->st_mode))
            // Nobody at the other end, as for a reader that went away.
            throw IoFailure(path, "openFile", ioErrorKind(EPIPE), "no reader");
        fail(path, "openFile", errno);
    }
    CreatedTarget created;
    if (!st)
        created.link = target;
    refuseTerminal(path, "openFile", fd.get());
    int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl < 0 || ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0)
        fail(path, "openFile", errno);
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0)
        fail(path, "openFile", errno);
    auto size = static_cast<off_t>(sizeOf(bytes));
    bool regular = S_ISREG(now.st_mode);
    if (regular)
        claimSize(path, fd.get(), now.st_size, size);
    writeBytes(path, fd, bytes);
    // Shortened last, once the new contents are all there.
    if (regular && size < now.st_size && ::ftruncate(fd.get(), size) != 0)
        fail(path, "writeFile", errno);
    syncAndClose(path, fd);
    created.keep = true;
}

// A short name: a target whose own name is near the system's limit still gets one beside it.
std::string temporaryName(const std::string &dir) {
    static std::atomic<std::uint64_t> counter{0};
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::uint64_t x = static_cast<std::uint64_t>(now) ^
                      (static_cast<std::uint64_t>(::getpid()) << 40) ^
                      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser spreads the bits over the whole name.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = dir + "/.korvel-";
    for (int i = 0; i < 8; ++i, x /= 36)
        name += kDigits[x % 36];
    return name;
}

// Removes the new file unless it was renamed into place.
struct TempFile {
    std::string name;
    bool keep = false;
    ~TempFile() {
        if (!keep && !name.empty())
            ::unlink(name.c_str());
    }
};

// The rename is only durable once the directory is synced. Failing that, the new file is in
// place all the same, which the message says.
void syncDirectory(const std::string &path, const std::string &dir) {
    Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return; // a directory we may not read cannot be synced by us
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        int err = errno;
        throw IoFailure(path, "syncDirectory", ioErrorKind(err),
                        std::string(std::strerror(err)) +
                            "; the file is saved but may not survive a crash");
    }
}

enum class Replaced { Yes, InPlaceInstead };

// Writes a new file beside target and renames it over target. `old` is target's status when
// it exists. Asks for an in-place rewrite instead (without touching target) when the new file
// could not be given the old one's permissions or owner, or the directory takes no new file.
Replaced replaceByRename(const std::string &path, const std::string &target, const struct stat *old,
                         const Pieces &bytes) {
    auto slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty())
        fail(path, "openFile", EISDIR);

    TempFile temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp.name = temporaryName(dir);
        // A new file gets 0666 less the umask; a replacement starts private until it has the
        // old file's mode.
        raw = ::open(temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
        if (raw < 0 && errno != EEXIST) {
            int err = errno;
            temp.name.clear();
            if (old && (err == EACCES || err == EPERM))
                return Replaced::InPlaceInstead;
            fail(path, "openFile", err);
        }
    }
    if (raw < 0) {
        temp.name.clear();
        fail(path, "openFile", EEXIST);
    }
    Descriptor fd(raw);
    if (old) {
        struct stat now {};
        if (::fstat(fd.get(), &now) != 0)
            fail(path, "openFile", errno);
        if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
            ::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
            return Replaced::InPlaceInstead;
        }
        if (::fchmod(fd.get(), old->st_mode & 07777) != 0)
            return Replaced::InPlaceInstead;
    }
    writeBytes(path, fd, bytes);
    syncAndClose(path, fd);
    if (::rename(temp.name.c_str(), target.c_str()) != 0)
        fail(path, "rename", errno);
    temp.keep = true;
    syncDirectory(path, dir);
    return Replaced::Yes;
}

void writeFileBytes(const std::string &path, const Pieces &bytes) {
    if (path.empty())
        fail(path, "openFile", ENOENT);
    std::string target = path;
    struct stat st {};
    bool exists = false;
    if (::lstat(path.c_str(), &st) == 0) {
        exists = true;
        if (S_ISLNK(st.st_mode)) {
            std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                             &std::free);
            if (!real) {
                // A dangling link: create its target through it.
                if (errno != ENOENT)
                    fail(path, "openFile", errno);
                writeInPlace(path, path, nullptr, bytes);
                return;
            }
            target = real.get();
            if (::stat(target.c_str(), &st) != 0)
                fail(path, "openFile", errno);
        }
    } else if (errno != ENOENT) {
        fail(path, "openFile", errno);
    }
    if (!exists) {
        replaceByRename(path, target, nullptr, bytes);
        return;
    }
    if (S_ISDIR(st.st_mode))
        fail(path, "openFile", EISDIR);
    // A file we may not write is not replaced behind its back, even where the directory
    // would allow the rename.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        fail(path, "openFile", errno);
    bool keepIdentity = !S_ISREG(st.st_mode) || st.st_nlink > 1;
    if (keepIdentity || replaceByRename(path, target, &st, bytes) == Replaced::InPlaceInstead)
        writeInPlace(path, target, &st, bytes);
}

// The text is encoded whole before the file is touched.
void writeUtf8(const std::string &path, const Pieces &utf8) {
    std::string codeset = localeCodeset();
    if (isUtf8Codeset(codeset)) {
        writeFileBytes(path, utf8);
        return;
    }
    std::string encoded;
    encoded.reserve(sizeOf(utf8));
    if (auto failure = encodeStrictInto(codeset, utf8, encoded)) {
        if (!failure->character) {
            throw IoFailure(path, "writeFile", ioErrorKind(EINVAL),
                            "no converter for the encoding " + codeset);
        }
        std::array<char, 16> hex{};
        std::snprintf(hex.data(), hex.size(), "U+%04X", static_cast<unsigned>(*failure->character));
        throw IoFailure(path, "writeFile", ioErrorKind(EINVAL),
                        "cannot encode " + std::string(hex.data()) + " in " + codeset);
    }
    writeFileBytes(path, {encoded});
}

} // namespace

void writeTextFile(const std::string &path, const RopeText &text) {
    // The rope's chunks are already UTF-8: written or encoded straight from the tree, no copy.
    Pieces pieces;
    text.forEachChunk(0, text.length(), [&pieces](std::string_view c) { pieces.push_back(c); });
    writeUtf8(path, pieces);
}

void writeTextFile(const std::string &path, const PackedText &text) {
    std::string utf8 = utf8Encode(text.view());
    writeUtf8(path, {utf8});
}

} // namespace korvel
