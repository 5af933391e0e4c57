/*
 * Exercises writeTextFile on real files, links, fifos, terminals and mounts. The TextFile fixture
 * gives a test its own directory and a UTF-8 locale, and undoes mounts and locale changes before
 * deleting that directory. failureOf and saveResult turn a thrown IoFailure into a value, so that
 * a test can go on to check what the save left behind: the contents, the mode, owner or inode, and
 * through expectOnlyFiles that no temporary file remains. FullDisk adds a tiny file system that
 * can be filled up. Some cases need root or the right to mount, and are skipped without it.
 */
#include "platform/io/TextFile.hpp"

#include "platform/io/IoFailure.hpp"
#include "platform/text/Utf8.hpp"
#include "tests/io/PseudoTerminal.hpp"
#include "tests/io/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Switches the locale of the whole process and puts the earlier one back at the end. The earlier
// name is copied into a string because later setlocale calls may overwrite what the first
// returned. If the new locale is not available the old one stays in force and ok() is false.
// Guards may nest as long as the last one made goes first.
class LocaleGuard {
public:
    explicit LocaleGuard(const char *name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
    [[nodiscard]] bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

// Gives an empty string for a missing file as well as for an empty one.
std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Rewrites an existing file in place, so its mode, inode and hard links stay as they are. The
// stream is closed at the end of the statement.
void putFile(const fs::path &p, const std::string &bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Uses lstat, so a symbolic link would give its own mode and not that of its target. The mask
// keeps the permission, set-id and sticky bits and drops the file type.
mode_t modeOf(const fs::path &p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// The mask can be read only by setting it, so it is put back at once. In between, files made by
// another thread would get no mask.
mode_t currentUmask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

ino_t inodeOf(const fs::path &p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_ino;
}

RopeText rope(std::string_view utf8) {
    return RopeText::fromUtf8(utf8);
}

// Numbered lines, cut to exactly `size` bytes: a misplaced or missing piece shows. Past a
// megabyte the lines repeat.
std::string numberedLines(std::size_t size) {
    std::string block;
    for (int i = 0; block.size() < std::min<std::size_t>(size, 1 << 20); ++i)
        block += "line " + std::to_string(i) + "\n";
    std::string s;
    // The last copy may overshoot the size by less than one block, so room for one more avoids
    // moving a text of many megabytes.
    s.reserve(size + block.size());
    while (s.size() < size)
        s += block;
    s.resize(size);
    return s;
}

// "saved", or what failed and why.
std::string saveResult(const std::string &path, const RopeText &text) {
    // Returns a string so that the outcome can be passed out of runUnprivileged. The path is left
    // out, and the message with its brackets only appears when there is one.
    try {
        writeTextFile(path, text);
        return "saved";
    } catch (const IoFailure &e) {
        return e.operation() + ": " + e.kind() +
               (e.message().empty() ? "" : " (" + e.message() + ")");
    }
}

class TextFile : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so tests can rely on the directory
    // and on the UTF-8 locale, which the utf8_ member has already switched to.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "korvel-textfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ASSERT_TRUE(utf8_.ok());
    }
    // The order matters: the locale is restored while its files still exist, then the mount is
    // taken away, and the directory is deleted last.
    void TearDown() override {
        if (latin1_) {
            ::unsetenv("LOCPATH");
            latin1_.reset();
        }
        // A mount point cannot be removed, and files on a read-only mount cannot be deleted.
        // MNT_DETACH takes the mount away even if something still uses it.
        if (!mounted_.empty())
            ::umount2(mounted_.c_str(), MNT_DETACH);
        // Covers only the top directory; a test that restricts one further down has to give the
        // permissions back itself.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // Only the named files remain: no new file was left behind.
    void expectOnlyFiles(const fs::path &d, std::vector<std::string> names) {
        std::vector<std::string> found;
        for (const auto &e : fs::directory_iterator(d))
            found.push_back(e.path().filename());
        // The order of directory entries is unspecified, so both lists are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }
    // The failure writing to path gives, with the old file intact.
    IoFailure failureOf(const std::string &path, const RopeText &text) {
        try {
            writeTextFile(path, text);
        } catch (const IoFailure &e) {
            return e;
        }
        ADD_FAILURE() << "writing " << path << " succeeded";
        // After an unexpected success the caller still gets a value to go on with; its empty kind
        // and message then fail the caller's own comparisons too.
        return IoFailure(path, "", "", "");
    }

    // Switches to an ISO-8859-1 locale built for the test, as none is installed.
    void useLatin1Locale() {
        // The built locale lies inside dir_, so a test that calls this finds an entry "locale"
        // there beside its own files.
        auto dir = dir_ / "locale";
        fs::create_directory(dir);
        std::string build = "localedef -i en_US -f ISO-8859-1 " +
                            (dir / "en_US.ISO-8859-1").string() + " >/dev/null 2>&1";
        (void)std::system(build.c_str());
        ::setenv("LOCPATH", dir.c_str(), 1);
        // LOCPATH has to be set before this, because setlocale looks there for the name. The exit
        // status of localedef is not consulted: whether the locale loads decides if the build
        // worked.
        latin1_.emplace("en_US.ISO-8859-1");
        ASSERT_TRUE(latin1_->ok()) << "localedef could not build en_US.ISO-8859-1";
    }

    fs::path dir_;
    // Empty unless a test has mounted something; set right after the mount succeeds, so that
    // TearDown undoes it even if the test stops early.
    std::string mounted_;
    LocaleGuard utf8_{"C.UTF-8"};
    // Declared after utf8_, and so destroyed before it: the guards have to restore their locales
    // in reverse order.
    std::optional<LocaleGuard> latin1_;
};

// The gconv modules mapped into this process: shared objects in glibc's gconv directory
// (setlocale alone maps its module cache).
std::string mappedGconvModules() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    while (std::getline(maps, line)) {
        // The ending tells modules from the cache file, which lies in the same directory but does
        // not end in ".so".
        if (line.find("/gconv/") != std::string::npos && line.ends_with(".so"))
            found += line + "\n";
    }
    return found;
}

TEST_F(TextFile, NewFileHoldsTheTextWithDefaultMode) {
    auto p = dir_ / "new.txt";
    std::string text = "line one\n\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n\tno newline at the end";
    writeTextFile(p.string(), rope(text));
    EXPECT_EQ(readFile(p), text);
    // With a umask of 022 this is 0644.
    EXPECT_EQ(modeOf(p), 0666 & ~currentUmask());
    expectOnlyFiles(dir_, {"new.txt"});
}

TEST_F(TextFile, LargeTextOfManyChunksIsWrittenWhole) {
    std::string text;
    // Makes about 2.7 MB. The rows grow with the number of digits, so the two-byte character falls
    // at many different offsets within the chunks.
    for (int i = 0; i < 200000; ++i)
        text += "row " + std::to_string(i) + " \xC3\xA9\n";
    auto p = dir_ / "big.txt";
    writeTextFile(p.string(), rope(text));
    EXPECT_EQ(readFile(p), text);
}

TEST_F(TextFile, ReplacingKeepsPermissionBits) {
    auto p = dir_ / "old.txt";
    // Longer than the new text, so old bytes left after the new end would show.
    putFile(p, "old contents that are longer than the new ones\n");
    fs::permissions(p, static_cast<fs::perms>(0640));
    writeTextFile(p.string(), rope("new\n"));
    EXPECT_EQ(readFile(p), "new\n");
    EXPECT_EQ(modeOf(p), 0640u);
    expectOnlyFiles(dir_, {"old.txt"});
}

TEST_F(TextFile, ReplacingKeepsTheOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hand a file to another owner";
    auto p = dir_ / "theirs.txt";
    putFile(p, "old\n");
    // The save runs as root, so a new file put in this one's place would belong to root unless the
    // owner and group were passed on to it.
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    writeTextFile(p.string(), rope("new\n"));
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(readFile(p), "new\n");
}

TEST_F(TextFile, SymbolicLinkIsWrittenThrough) {
    fs::create_directory(dir_ / "real");
    putFile(dir_ / "real" / "target.txt", "old\n");
    // The target is relative to the directory of the link, not to the current one. Renaming a new
    // file onto the link's own name would replace the link and leave the target old.
    fs::create_symlink("real/target.txt", dir_ / "link.txt");
    writeTextFile((dir_ / "link.txt").string(), rope("through the link\n"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(readFile(dir_ / "real" / "target.txt"), "through the link\n");
    // A temporary file beside the target would show here if the save had left it.
    expectOnlyFiles(dir_ / "real", {"target.txt"});
}

TEST_F(TextFile, DanglingSymbolicLinkCreatesItsTarget) {
    fs::create_symlink("made.txt", dir_ / "link.txt");
    writeTextFile((dir_ / "link.txt").string(), rope("x"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(readFile(dir_ / "made.txt"), "x");
}

// Replacing the file by renaming would give one name a new file and leave the other with the old
// text, with the link count down to 1. The old text is 31 bytes and the new ones 33, 5 and 0, so a
// rewrite in place has to extend the file, shorten it and empty it.
TEST_F(TextFile, HardLinkedFileStaysShared) {
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"growing", "both names, and more than before\n"},
        {"shrinking", "both\n"},
        {"emptied", ""},
    };
    auto a = dir_ / "a.txt";
    auto b = dir_ / "b.txt";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        putFile(a, "the old contents of both names\n");
        // Does nothing in the first round, when there is no second name yet; later it makes room
        // for the new link.
        fs::remove(b);
        fs::create_hard_link(a, b);
        writeTextFile(a.string(), rope(c.text));
        EXPECT_EQ(readFile(a), c.text);
        EXPECT_EQ(readFile(b), c.text);
        EXPECT_EQ(fs::hard_link_count(a), 2u);
        expectOnlyFiles(dir_, {"a.txt", "b.txt"});
    }
}

TEST_F(TextFile, NamesOfTheLongestLengthAreSaved) {
    // The temporary file beside it must not need a longer name.
    std::string name(NAME_MAX, 'n');
    auto p = dir_ / name;
    writeTextFile(p.string(), rope("created\n"));
    EXPECT_EQ(readFile(p), "created\n");
    // The first save had no file to replace; this one does, and it needs a temporary name just as
    // much.
    writeTextFile(p.string(), rope("replaced\n"));
    EXPECT_EQ(readFile(p), "replaced\n");
    expectOnlyFiles(dir_, {name});
}

TEST_F(TextFile, FifoWithoutReaderFailsAtOnce) {
    auto p = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    ::alarm(10); // waiting for a reader would block for good: end the test loudly instead
    IoFailure e = failureOf(p.string(), rope("text"));
    ::alarm(0);
    EXPECT_EQ(e.text(), p.string() + ": openFile: resource vanished (no reader)");
    // Still a fifo: the failed save must not have put a regular file under its name.
    EXPECT_TRUE(fs::is_fifo(p));
    expectOnlyFiles(dir_, {"pipe"});
}

TEST_F(TextFile, FifoWithReaderGetsTheWholeText) {
    auto p = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    // O_NONBLOCK lets the open return before there is a writer; a plain O_RDONLY would wait here,
    // ahead of the save that opens the other end.
    int reader = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // More than a pipe holds: the writer has to wait for the reader, not fail with EAGAIN.
    std::string text(1 << 20, 'p');
    std::string received;
    std::thread drain([&] {
        // Reading before the writer has opened the fifo would give 0, which looks like the end, so
        // the thread first waits up to ten seconds for data. It then clears O_NONBLOCK, so that an
        // empty fifo makes read wait instead of failing with EAGAIN. The loop ends when the writer
        // closes.
        pollfd pfd{reader, POLLIN, 0};
        (void)::poll(&pfd, 1, 10'000);
        ::fcntl(reader, F_SETFL, 0);
        char buf[65536];
        ssize_t n;
        while ((n = ::read(reader, buf, sizeof buf)) > 0)
            received.append(buf, static_cast<std::size_t>(n));
    });
    writeTextFile(p.string(), rope(text));
    drain.join();
    ::close(reader);
    EXPECT_TRUE(received == text) << received.size() << " bytes received";
}

TEST_F(TextFile, TerminalIsRefusedAndSentNothing) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.name().empty());
    // The text begins with an escape sequence, which a terminal would act on instead of showing.
    IoFailure e = failureOf(pty.name(), rope("\x1b]0;title\x07text\n"));
    EXPECT_EQ(e.text(), pty.name() + ": openFile: inappropriate type (a terminal)");
    EXPECT_FALSE(pty.sentAnything(100));
}

TEST_F(TextFile, PackedTextIsWrittenLikeTheRope) {
    auto p = dir_ / "packed.txt";
    // Characters of one, two and four bytes, with no newline at the end: the packed form must come
    // out as the same bytes.
    std::string text = "a\xC3\xA9\n\xF0\x9F\x98\x80";
    writeTextFile(p.string(), PackedText(utf8Decode(text)));
    EXPECT_EQ(readFile(p), text);
}

TEST_F(TextFile, AsciiLocaleRefusesCharactersItCannotEncode) {
    // Nests inside the fixture's UTF-8 guard and ends with the test, before TearDown runs.
    LocaleGuard c("C");
    ASSERT_TRUE(c.ok());
    auto p = dir_ / "kept.txt";
    putFile(p, "original\n");
    // The character that cannot be encoded comes near the end, after text that can, so a save that
    // wrote as it encoded would already have damaged the file.
    IoFailure e = failureOf(p.string(), rope("plain ascii, then caf\xC3\xA9\n"));
    EXPECT_EQ(e.kind(), "invalid argument");
    // The name is the one glibc reports for the character set of the C locale.
    EXPECT_EQ(e.message(), "cannot encode U+00E9 in ANSI_X3.4-1968");
    EXPECT_EQ(readFile(p), "original\n");
    expectOnlyFiles(dir_, {"kept.txt"});

    EXPECT_THROW(writeTextFile(p.string(), PackedText(utf8Decode("\xE2\x82\xAC"))), IoFailure);
    // The refusals must leave nothing behind that stops a later save to the same path.
    writeTextFile(p.string(), rope("ascii is fine\n"));
    EXPECT_EQ(readFile(p), "ascii is fine\n");
}

TEST_F(TextFile, Latin1LocaleWritesLatin1WithoutLoadingAPlugin) {
    useLatin1Locale();
    auto p = dir_ / "latin1.txt";
    // ISO-8859-1 writes the characters up to U+00FF as the byte of the same value: U+00E9, two
    // bytes in UTF-8, becomes the single byte E9. U+20AC below lies outside that range.
    writeTextFile(p.string(), rope("caf\xC3\xA9 \xC2\xB1 1\n"));
    EXPECT_EQ(readFile(p), "caf\xE9 \xB1 1\n");
    IoFailure e = failureOf(p.string(), rope("\xE2\x82\xAC"));
    EXPECT_EQ(e.message(), "cannot encode U+20AC in ISO-8859-1");
    EXPECT_EQ(readFile(p), "caf\xE9 \xB1 1\n");
    // glibc's iconv would have loaded its ISO-8859-1 module by now.
    EXPECT_EQ(mappedGconvModules(), "");
}

TEST_F(TextFile, FailuresNameTheirKindAndLeaveNoFile) {
    fs::create_directory(dir_ / "sub");
    struct Case {
        const char *name;
        std::string path;
        const char *kind;
    } cases[] = {
        {"empty path", "", "does not exist"},
        {"missing directory", (dir_ / "missing" / "f.txt").string(), "does not exist"},
        {"directory as the path", (dir_ / "sub").string(), "inappropriate type"},
        {"file used as a directory", (dir_ / "sub" / "x" / "y").string(), "does not exist"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IoFailure e = failureOf(c.path, rope("text"));
        EXPECT_EQ(e.kind(), c.kind);
        // The failure names the path as the caller gave it, not a directory or temporary file used
        // on the way.
        EXPECT_EQ(e.path(), c.path);
    }
    expectOnlyFiles(dir_, {"sub"});
    expectOnlyFiles(dir_ / "sub", {});
}

// The directory takes no temporary file, but the file itself may be written.
TEST_F(TextFile, UnwritableDirectoryRewritesTheFileInPlace) {
    auto d = dir_ / "d";
    fs::create_directory(d);
    auto p = d / "f.txt";
    putFile(p, "original\n");
    fs::permissions(p, static_cast<fs::perms>(0644));
    testing::shareWithNobody(dir_);
    testing::shareWithNobody(d);
    testing::shareWithNobody(p);
    // Read and search only: no entry can be created, renamed or removed in the directory, while
    // the contents of a writable file in it can still change.
    fs::permissions(d, static_cast<fs::perms>(0555));
    // Taken before the save, because an unchanged inode is what shows that the file was rewritten
    // and not replaced.
    const ino_t inode = inodeOf(p);
    std::string result = testing::runUnprivileged([&] {
        std::string r = saveResult(p.string(), rope("saved in place, and longer\n"));
        // A new file has nothing to be rewritten in place, so the same directory must make this
        // second save fail.
        return r + "; " + saveResult((d / "new.txt").string(), rope("new\n"));
    });
    // Gives write permission back, without which an unprivileged TearDown could not delete the
    // file inside.
    fs::permissions(d, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(result, "saved; openFile: permission denied (Permission denied)");
    EXPECT_EQ(readFile(p), "saved in place, and longer\n");
    EXPECT_EQ(inodeOf(p), inode);
    EXPECT_EQ(modeOf(p), 0644u);
    expectOnlyFiles(d, {"f.txt"});
}

TEST_F(TextFile, ReadOnlyMountFailsAndKeepsTheFile) {
    auto ro = dir_ / "ro";
    fs::create_directory(ro);
    putFile(ro / "f.txt", "original\n");
    if (::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no permission to bind-mount";
    // Recorded before the remount, so that the bind mount is undone even if the next step fails.
    mounted_ = ro.string();
    // Linux ignores the read-only flag when a bind mount is made, so a second call has to add it.
    ASSERT_EQ(::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    IoFailure e = failureOf((ro / "f.txt").string(), rope("new\n"));
    EXPECT_EQ(e.kind(), "permission denied");
    EXPECT_EQ(readFile(ro / "f.txt"), "original\n");
    expectOnlyFiles(ro, {"f.txt"});
}

// Renaming a new file over this one would need write permission only on the directory, so the save
// has to respect the file's own bits as well.
TEST_F(TextFile, ReadOnlyFileIsNotReplaced) {
    auto p = dir_ / "ro.txt";
    putFile(p, "original\n");
    fs::permissions(p, static_cast<fs::perms>(0444));
    testing::shareWithNobody(dir_);
    testing::shareWithNobody(p);
    EXPECT_EQ(testing::runUnprivileged([&] { return saveResult(p.string(), rope("new\n")); }),
              "openFile: permission denied (Permission denied)");
    EXPECT_EQ(readFile(p), "original\n");
    expectOnlyFiles(dir_, {"ro.txt"});
}

class FullDisk : public TextFile {
protected:
    void SetUp() override {
        // Comes first because it creates dir_, in which the mount point is made.
        TextFile::SetUp();
        disk_ = dir_ / "small";
        fs::create_directory(disk_);
        // The limit of 64 KiB makes 16 pages of 4096 bytes.
        if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a size-limited tmpfs here";
        mounted_ = disk_.string();
    }
    // Takes up what space is left.
    void fill() {
        int fd = ::open((disk_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // Makes sure that the loop ended for lack of space and not for another error; errno is
        // read before close can change it.
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    fs::path disk_;
};

TEST_F(FullDisk, ReplacementFailsAndKeepsTheFile) {
    putFile(disk_ / "f.txt", "original\n");
    // 256 KiB cannot fit on the 64 KiB disk even when it is empty, so the new file fails partway
    // and has to be removed again.
    IoFailure e = failureOf((disk_ / "f.txt").string(), rope(std::string(256 * 1024, 'x')));
    EXPECT_EQ(e.kind(), "resource exhausted");
    EXPECT_EQ(readFile(disk_ / "f.txt"), "original\n");
    expectOnlyFiles(disk_, {"f.txt"});
}

TEST_F(FullDisk, InPlaceRewriteFailsBeforeTouchingTheFile) {
    auto a = disk_ / "a";
    auto b = disk_ / "b";
    // With 4096-byte pages the old 30,001 bytes take 8 pages and the typed 36,601 bytes need 9. On
    // the filled disk a rewrite without reserving space would overwrite the 8 pages it has and
    // fail at the ninth, with the old text gone.
    const std::string old = numberedLines(30'001);
    putFile(a, old);
    fs::create_hard_link(a, b);
    fill();
    // Text added at the front shifts all that follows, so even a partial rewrite would differ from
    // the old contents.
    const std::string typed = std::string(6'600, 't') + old;
    IoFailure e = failureOf(a.string(), rope(typed));
    EXPECT_EQ(e.text(), a.string() + ": writeFile: resource exhausted (No space left on device)");
    EXPECT_TRUE(readFile(a) == old);
    EXPECT_TRUE(readFile(b) == old);
    expectOnlyFiles(disk_, {"a", "b", "filler"});

    // Once there is room the same save goes through, and both names hold the new text.
    fs::remove(disk_ / "filler");
    // The disk has 16 pages, and the old 8 with a second copy of 9 would not fit. The save can
    // only succeed by growing the file itself.
    writeTextFile(a.string(), rope(typed));
    EXPECT_TRUE(readFile(b) == typed);
    expectOnlyFiles(disk_, {"a", "b"});
}

// No write may cross the limit: an in-place rewrite would stop inside the old contents.
TEST_F(TextFile, FileSizeLimitFailsWithTheFileUntouched) {
    // Smaller than any of the new texts and well inside the old ones, so a save that simply
    // started writing over the old file would stop after 8192 bytes.
    constexpr rlim_t kLimit = 8192;
    enum Setup { Own, HardLinked, OthersGroupShared, Missing, DanglingLink };
    struct Case {
        const char *name;
        Setup setup;
        std::size_t oldSize, newSize;
    } cases[] = {
        {"replaced", Own, 30'001, 36'000},
        {"rewritten in place, growing", HardLinked, 50'001, 56'000},
        {"rewritten in place, shrinking", HardLinked, 50'001, 40'000},
        {"another owner's group-writable file", OthersGroupShared, 50'001, 56'000},
        {"new", Missing, 0, 36'000},
        {"new, through a dangling symbolic link", DanglingLink, 0, 36'000},
    };
    testing::shareWithNobody(dir_);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup == OthersGroupShared && ::geteuid() != 0)
            continue; // only root can make a file of another owner
        // The setup and the new size together give each case its own directory: the two
        // hard-linked cases become case-1-56000 and case-1-40000.
        auto d = dir_ /
                 (std::string("case-") + std::to_string(c.setup) + "-" + std::to_string(c.newSize));
        fs::create_directory(d);
        testing::shareWithNobody(d);
        auto p = d / "f.txt";
        const std::string old = numberedLines(c.oldSize);
        // Collects what must remain afterwards. For the dangling link that is the link alone, as
        // its target made.txt must not be left half made.
        std::vector<std::string> names;
        if (c.setup == DanglingLink) {
            fs::create_symlink("made.txt", p);
            names.push_back("f.txt");
        } else if (c.setup != Missing) {
            putFile(p, old);
            names.push_back("f.txt");
            if (c.setup == OthersGroupShared) {
                // The unprivileged process may write this file only through its group, and it
                // could not give a new file to root, so replacing would change the owner.
                ASSERT_EQ(::chown(p.c_str(), 0, testing::kNogroup), 0);
                fs::permissions(p, static_cast<fs::perms>(0664));
            } else {
                testing::shareWithNobody(p);
            }
        }
        if (c.setup == HardLinked) {
            fs::create_hard_link(p, d / "link");
            names.push_back("link");
        }
        std::string result = testing::runUnprivileged([&] {
            std::signal(SIGXFSZ, SIG_IGN); // as the editor does: an oversized write gets EFBIG
            // Set inside the lambda, so that the preparation and the checks around it are not held
            // to the limit.
            struct rlimit limit {
                kLimit, kLimit
            };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return saveResult(p.string(), rope(numberedLines(c.newSize)));
        });
        EXPECT_EQ(result, "writeFile: resource exhausted (File too large)");
        if (c.setup != Missing && c.setup != DanglingLink) {
            EXPECT_TRUE(readFile(p) == old);
        }
        expectOnlyFiles(d, names);
    }
}

// kill -9 at any moment of replacing a large file: the name holds the old text or the new one,
// and at most the new file under its temporary name is left over.
TEST_F(TextFile, KilledSaveLeavesTheOldOrTheNewFile) {
    const std::string oldText = "the old contents\n";
    // Large enough for a save to last a while, which gives the kill a chance to land in the
    // middle.
    const std::string newText = numberedLines(200'000'000);
    // Built before any fork, so that the child's time goes into the save and not into making the
    // text.
    const RopeText newRope = rope(newText);
    auto p = dir_ / "big.txt";
    // The child leaves by _exit in every case. Returning would run the rest of the test and the
    // fixture's TearDown a second time, on the directory the parent still uses.
    auto startSave = [&] {
        pid_t child = ::fork();
        if (child == 0) {
            try {
                writeTextFile(p.string(), newRope);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        return child;
    };
    auto waitFor = [](pid_t child) {
        int status = 0;
        // A signal can interrupt the wait, which is then simply started again.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    };

    putFile(p, oldText);
    // One undisturbed save shows that saving works at all and measures how long it takes, which
    // sets the range of the delays below.
    auto started = std::chrono::steady_clock::now();
    int status = waitFor(startSave());
    auto saveTime = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(readFile(p) == newText);

    std::random_device seed;
    std::mt19937 random(seed());
    // The range goes a quarter beyond the measured time: a save of 400 ms gives delays from 0 to
    // 500,000 us, so some kills may come before the first write and some after the save is done.
    std::uniform_int_distribution<long> at(
        0, std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 5 / 4);
    for (int round = 0; round < 6; ++round) {
        putFile(p, oldText);
        // The seed differs between runs, so the delay goes into the trace to show at which moment
        // a failure happened.
        long delay = at(random);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
        pid_t child = startSave();
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(child, SIGKILL);
        // The child has to be gone before the file is read, or it could still be changing it.
        waitFor(child);
        std::string now = readFile(p);
        EXPECT_TRUE(now == oldText || now == newText) << now.size() << " bytes";
        int temporaries = 0;
        for (const auto &e : fs::directory_iterator(dir_)) {
            if (e.path() != p) {
                EXPECT_TRUE(e.path().filename().string().starts_with(".korvel-")) << e.path();
                // Removed so that the next round counts only its own leftovers. A kill before the
                // temporary file is made or after it has taken the final name leaves none.
                fs::remove(e.path());
                ++temporaries;
            }
        }
        EXPECT_LE(temporaries, 1);
    }
}

} // namespace
} // namespace korvel
