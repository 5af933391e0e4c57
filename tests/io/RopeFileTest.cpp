/*
 * Exercises readRopeFile, which gives either a decoded text with the name of its encoding or a
 * string saying why decoding failed, and throws IoFailure when the file cannot be opened or read.
 * Input comes from the fixtures directory, from files made in a TempDir, and from pipes, fifos and
 * devices. textOf folds a result into one string, and readEachWay sends the same bytes through a
 * file, a pipe and memory for one comparison. Tests on permissions, threads and memory read inside
 * runUnprivileged and hand back a string that is compared outside it.
 */
#include "platform/io/RopeFile.hpp"

#include "platform/io/IoFailure.hpp"
#include "tests/io/DecodeRoutes.hpp"
#include "tests/io/PseudoTerminal.hpp"
#include "tests/io/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

namespace korvel {
namespace {

std::string fixture(const std::string &name) {
    return std::string(KORVEL_FIXTURES) + "/load/" + name;
}

// A fresh directory under the system's temporary one, removed with its files at the end.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable string
        // of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-io-XXXXXX");
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // The stream is a temporary that is closed at the end of its statement, so the bytes are in
    // the file before its path is returned. A name used before is truncated and written again.
    [[nodiscard]] std::string file(const std::string &name, const std::string &bytes) const {
        std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    [[nodiscard]] const std::string &path() const { return path_; }

private:
    std::string path_;
};

TEST(RopeFile, DecodesFixturesAndNamesTheirEncoding) {
    struct Case {
        const char *file;
        const char *text;
        const char *encoding;
    };
    const Case cases[] = {
        {"ascii.txt", "Plain ASCII text.\nSecond line\r\nthird\n", "UTF-8"},
        {"utf8.txt", "Grüße aus Köln: 日本語, Ελληνικά, emoji 😀.\nzweite Zeile\n", "UTF-8"},
        // The converter keeps the byte-order mark as a character.
        {"utf8-bom.txt", "\uFEFFWith a mark: café\n", "UTF-8"},
        {"utf16le-bom.txt", "Hello, wide world: ñ €\n", "UTF-16"},
        {"empty.txt", "", "UTF-8"},
        // The detector names no character set for these; valid UTF-8 reads as UTF-8.
        {"emoji.txt", "\U0001F600\U0001F601 \U0001F602\n", "UTF-8"},
        // Too short for the detector, which takes it for a single-byte character set.
        {"utf8-short.txt", "caf\u00e9\n", "UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        RopeFileResult r = readRopeFile(fixture(c.file));
        // The variant holds a string when decoding failed; printing it here shows the reason
        // instead of a bare type mismatch.
        ASSERT_TRUE(std::holds_alternative<RopeFileRead>(r)) << std::get<std::string>(r);
        const RopeFileRead &read = std::get<RopeFileRead>(r);
        EXPECT_EQ(read.text.toUtf8(), c.text);
        EXPECT_EQ(read.encoding, c.encoding);
        read.text.checkInvariants();
    }
}

TEST(RopeFile, SingleByteCharsetGetsTheConvertersOwnName) {
    RopeFileResult r = readRopeFile(fixture("windows-1252.txt"));
    ASSERT_TRUE(std::holds_alternative<RopeFileRead>(r));
    const RopeFileRead &read = std::get<RopeFileRead>(r);
    EXPECT_EQ(read.encoding, "ibm-5348_P100-1997"); // ICU's name for windows-1252
    // The range counts characters, not bytes: the expected string has 30 characters, four of them
    // accented or joined letters, and takes 34 bytes of UTF-8.
    EXPECT_EQ(read.text.toUtf8(0, 30), "Le cœur de la forêt était très");
    EXPECT_EQ(read.text.length(), 4 * 94);
}

TEST(RopeFile, UndetectableBytesAreAFailureValue) {
    RopeFileResult r = readRopeFile(fixture("undetectable.bin"));
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), "no character set detected");
}

TEST(RopeFile, CharsetWithoutAConverterIsAFailureValue) {
    // The detector calls these Korean bytes "UHC", a name ICU has no converter for.
    RopeFileResult r = readRopeFile(fixture("korean-uhc.txt"));
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), "no converter for the character set UHC");
}

TEST(RopeFile, KeepsCarriageReturnsAndNulCharacters) {
    TempDir dir;
    // The length is given because the literal holds a NUL: without the 7 the string would end
    // after "a\r\nb", and the test would not reach the NUL or the lone carriage return at the end.
    std::string bytes("a\r\nb\0c\r", 7);
    RopeFileResult r = readRopeFile(dir.file("crlf.txt", bytes));
    ASSERT_TRUE(std::holds_alternative<RopeFileRead>(r));
    EXPECT_EQ(std::get<RopeFileRead>(r).text.toUtf8(), bytes);
}

TEST(RopeFile, MissingFileAndDirectoryRaiseIoFailures) {
    TempDir dir;
    std::string missing = dir.path() + "/nope.txt";
    try {
        (void)readRopeFile(missing);
        FAIL() << "no failure";
    } catch (const IoFailure &e) {
        // Compares path, operation, kind and system message together; the next line fixes how
        // text() joins the four.
        EXPECT_EQ(e, IoFailure(missing, "openFile", "does not exist", "No such file or directory"));
        EXPECT_EQ(e.text(), missing + ": openFile: does not exist (No such file or directory)");
    }
    try {
        (void)readRopeFile(dir.path());
        FAIL() << "no failure";
    } catch (const IoFailure &e) {
        EXPECT_EQ(e, IoFailure(dir.path(), "openFile", "inappropriate type", "Is a directory"));
    }
}

TEST(RopeFile, UnreadableFileRaisesPermissionDenied) {
    TempDir dir;
    std::string p = dir.file("secret.txt", "x");
    // No permission bits at all, which root would ignore; that is why the read below goes through
    // runUnprivileged.
    std::filesystem::permissions(p, std::filesystem::perms::none);
    testing::shareWithNobody(dir.path());
    testing::shareWithNobody(p);
    std::string failure = testing::runUnprivileged([&] {
        try {
            // No bound from the machine's free memory: the allocation itself must fail.
            (void)readRopeFile(p, SIZE_MAX);
            return std::string("no failure");
        } catch (const IoFailure &e) {
            // The system's message is left out, so only the operation and the kind are compared.
            return e.operation() + ": " + e.kind();
        }
    });
    EXPECT_EQ(failure, "openFile: permission denied");
}

TEST(RopeFile, LargeFileIsReadWholeInParts) {
    TempDir dir;
    std::string bytes;
    // The numbers make lines differ, so that parts joined in the wrong order or lost would show.
    // The loop stops with the first line that reaches 40 MiB.
    for (int i = 0; bytes.size() < (std::size_t{40} << 20); ++i)
        bytes += "line " + std::to_string(i) + " caf\xC3\xA9\n";
    RopeFileResult r = readRopeFile(dir.file("large.txt", bytes));
    ASSERT_TRUE(std::holds_alternative<RopeFileRead>(r));
    const RopeFileRead &read = std::get<RopeFileRead>(r);
    EXPECT_EQ(read.text.byteSize(), static_cast<std::int64_t>(bytes.size()));
    // A plain comparison inside EXPECT_TRUE, since EXPECT_EQ would print both 40 MiB strings on a
    // mismatch.
    EXPECT_TRUE(read.text.toUtf8() == bytes);
    read.text.checkInvariants();
}

// The text read, or why there is none.
std::string textOf(const RopeFileResult &r) {
    // Both outcomes become one string with a prefix, the failure or the encoding, so that a single
    // comparison covers the kind of result, the encoding and the text.
    if (const auto *failure = std::get_if<std::string>(&r))
        return "failure: " + *failure;
    const RopeFileRead &read = std::get<RopeFileRead>(r);
    read.text.checkInvariants();
    return read.encoding + ": " + read.text.toUtf8();
}

// The bytes read as a regular file, through a pipe, and from memory.
std::vector<std::string> readEachWay(const TempDir &dir, const std::string &bytes) {
    // The results stay in the order file, pipe, memory; callers compare them with three copies of
    // one expected string, so a difference between the ways fails as well as a wrong text.
    std::vector<std::string> out;
    out.push_back(textOf(readRopeFile(dir.file("each-way.txt", bytes))));
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // The writing needs a thread of its own: a pipe holds a limited amount, and a write beyond
    // that waits until the reader below takes something out. Closing the write end afterwards is
    // what gives the reader its end of file.
    std::thread writer([&] {
        for (std::size_t off = 0; off < bytes.size();) {
            // A write may take fewer bytes than offered, so the loop goes on from the offset
            // reached.
            ssize_t n = ::write(fds[1], bytes.data() + off, bytes.size() - off);
            if (n <= 0)
                break;
            off += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    // On Linux, opening /dev/fd/N opens the pipe anew, so fds[0] remains this function's to close.
    out.push_back(textOf(readRopeFile("/dev/fd/" + std::to_string(fds[0]))));
    writer.join();
    ::close(fds[0]);
    out.push_back(textOf(decodeRopeBytes(bytes)));
    return out;
}

TEST(RopeFile, CharactersCutBetweenPiecesComeOutWhole) {
    // Offsets are counted back from the piece size, so the cuts stay inside the characters if that
    // size changes.
    const std::size_t piece = kRopeFilePieceBytes;
    struct Case {
        const char *name;
        std::size_t before; // bytes of the first piece before the cut character
        std::string character;
    } cases[] = {
        {"emoji, 1 byte before the cut", piece - 1, "\U0001F600"},
        {"emoji, 2 bytes before the cut", piece - 2, "\U0001F600"},
        {"emoji, 3 bytes before the cut", piece - 3, "\U0001F600"},
        {"three bytes, 2 before the cut", piece - 2, "\u65E5"},
        {"two bytes, 1 before the cut", piece - 1, "\u00E9"},
        {"carriage return before, newline after", piece - 1, "\r\n"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same cut again one piece further on.
        std::string bytes = std::string(c.before, 'x') + c.character;
        // Pads so that the second copy starts exactly one piece after the first. With a piece of P
        // bytes and 1 byte before the cut, the first emoji starts at P-1 and the second at 2P-1,
        // again with one byte before a border.
        bytes.resize(c.before + piece, 'y');
        bytes += c.character + " caf\u00E9\r\n";
        std::vector<std::string> expected(3, "UTF-8: " + bytes);
        EXPECT_TRUE(readEachWay(dir, bytes) == expected);
    }
}

TEST(RopeFile, ConvertedTextCutBetweenPiecesComesOutWhole) {
    TempDir dir;
    // UTF-16 code units and surrogate pairs cut between pieces: the low byte of U+20AC, 0xAC,
    // looks like a continuation byte, so pieces begin in the middle of a code unit.
    std::u16string wide = u"\uFEFF";
    // The expected text has no byte-order mark: for UTF-16 the converter uses the mark up, while
    // the UTF-8 fixture above keeps its own.
    std::string text;
    // Each round adds 6 code units, 12 bytes, to the input and 10 bytes of UTF-8 to the expected
    // text.
    while (wide.size() * 2 < 3 * kRopeFilePieceBytes) {
        wide += u"\u20AC\U0001F600a\r\n";
        text += "\u20AC\U0001F600a\r\n";
    }
    // The bytes are in the machine's own order, and the mark at the front tells the converter
    // which one that is. The size is doubled because wide counts code units.
    std::string utf16(reinterpret_cast<const char *>(wide.data()), wide.size() * 2);
    // Single bytes that grow to two, so that the converted text outgrows each piece.
    std::ifstream in(fixture("windows-1252.txt"), std::ios::binary);
    // Holds the whole fixture. The extra parentheses around the first iterator keep this from
    // being parsed as a function declaration.
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string cp1252;
    while (cp1252.size() < 3 * kRopeFilePieceBytes)
        cp1252 += line;
    // The expected text is built from one decoded copy. Each byte of this character set converts
    // by itself, so n copies of the bytes must give n copies of the text. This checks the joins
    // between pieces; the conversion itself is compared with a literal in the single-byte test
    // above.
    RopeFileResult one = decodeRopeBytes(line);
    ASSERT_TRUE(std::holds_alternative<RopeFileRead>(one));
    std::string lineText = std::get<RopeFileRead>(one).text.toUtf8();
    std::string cp1252Text;
    // Only whole copies were appended, so the division is exact.
    for (std::size_t n = cp1252.size() / line.size(); n > 0; --n)
        cp1252Text += lineText;

    EXPECT_TRUE(readEachWay(dir, utf16) == std::vector<std::string>(3, "UTF-16: " + text));
    EXPECT_TRUE(readEachWay(dir, cp1252) ==
                std::vector<std::string>(3, "ibm-5348_P100-1997: " + cp1252Text));
}

TEST(RopeFile, FileChangingWhileReadGivesSomeTextWithoutBreaking) {
    TempDir dir;
    std::string p = dir.file("changing.txt", "");
    std::string chunk;
    while (chunk.size() < (std::size_t{1} << 20))
        chunk += "gr\u00FC\u00DFe \U0001F600 \xE9 line\n"; // \xE9 makes some reads invalid UTF-8
    std::atomic<bool> done{false};
    std::atomic<int> changes{0};
    std::thread changer([&] {
        // The fixed seed repeats the sequence of random numbers, but how the changes fall between
        // the reads still varies from run to run.
        std::mt19937 rng(7);
        int fd = ::open(p.c_str(), O_WRONLY);
        // A change is counted only after a full pass. A write or truncation that fails leaves the
        // loop uncounted, and the check on changes at the end can then fail.
        for (; !done; ++changes) {
            if (::write(fd, chunk.data(), chunk.size()) < 0)
                break;
            // Besides giving the size, this puts the offset at the end, so the next chunk is
            // appended.
            off_t size = ::lseek(fd, 0, SEEK_END);
            // Cuts the file about every third time, and whenever it has grown past 8 MiB, to a
            // random length from 0 to size - 1. That may fall inside a character. The offset then
            // moves to the new end, as writing at the old one would leave a hole of zero bytes.
            if (size > (8 << 20) || rng() % 3 == 0) {
                off_t to = static_cast<off_t>(rng() % static_cast<unsigned>(size));
                if (::ftruncate(fd, to) != 0)
                    break;
                ::lseek(fd, to, SEEK_SET);
            }
        }
        ::close(fd);
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Goes on until there were 30 reads and 30 changes, or for ten seconds at the most.
    for (int reads = 0; (reads < 30 || changes < 30) && std::chrono::steady_clock::now() < until;
         ++reads) {
        // Either kind of result is accepted, since the text depends on the moment of the read;
        // what must hold is that a text, if there is one, is well formed.
        RopeFileResult r = readRopeFile(p);
        if (auto *read = std::get_if<RopeFileRead>(&r))
            read->text.checkInvariants();
    }
    done = true;
    changer.join();
    EXPECT_GE(changes, 30);
}

TEST(RopeFile, FifoWithoutAWriterFailsAtOnce) {
    TempDir dir;
    std::string p = dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    // The read runs on another thread so that this one can give up on it after ten seconds.
    auto reading = std::async(std::launch::async, [&] {
        try {
            (void)readRopeFile(p);
            return std::string("no failure");
        } catch (const IoFailure &e) {
            return e.text();
        }
    });
    // The destructor of a future from std::async waits for its task. A reader stuck in open has to
    // be released before FAIL returns, or the test would hang there.
    if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ::close(::open(p.c_str(), O_WRONLY | O_NONBLOCK)); // lets a waiting open go on
        FAIL() << "the read waits for a writer";
    }
    EXPECT_EQ(reading.get(), p + ": openFile: resource vanished (no writer)");
}

TEST(RopeFile, TerminalIsRefusedWithoutWaitingForKeys) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.name().empty());
    ::alarm(10); // a read would wait for keys for good: end the test loudly instead
    try {
        (void)readRopeFile(pty.name());
        // Unlike FAIL this does not return, so the alarm is still cancelled below and cannot end a
        // later test.
        ADD_FAILURE() << "no failure";
    } catch (const IoFailure &e) {
        EXPECT_EQ(e.text(), pty.name() + ": openFile: inappropriate type (a terminal)");
    }
    ::alarm(0);
    // Other character devices are read as before.
    RopeFileResult r = readRopeFile("/dev/null");
    ASSERT_TRUE(std::holds_alternative<RopeFileRead>(r));
    EXPECT_EQ(std::get<RopeFileRead>(r).text.length(), 0);
}

TEST(RopeFile, FifoIsReadToTheEndOfWhatItsWriterSends) {
    TempDir dir;
    std::string p = dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    // A writer that is there before the reader, and leaves once the reader has taken what
    // was sent so far; more than a pipe holds is sent in all.
    int writer = ::open(p.c_str(), O_RDWR);
    // On Linux O_RDWR opens a fifo without waiting for the other side, where O_WRONLY would wait
    // for a reader. The descriptor also counts as a reader, so the writes below raise no SIGPIPE.
    ASSERT_GE(writer, 0);
    std::string sent = "first part\n";
    ASSERT_EQ(::write(writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::string rest(std::size_t{200} << 10, 'z');
    std::thread sender([&] {
        // Starts above zero to enter the loop; FIONREAD then replaces it with the bytes still in
        // the fifo. The reader thus meets an empty fifo whose writer is still there, which it must
        // not take for the end. After 1000 rounds of 10 ms the rest is sent anyway.
        int unread = 1;
        for (int i = 0; i < 1000 && unread > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::ioctl(writer, FIONREAD, &unread);
        }
        for (std::size_t off = 0; off < rest.size();) {
            ssize_t n = ::write(writer, rest.data() + off, rest.size() - off);
            if (n <= 0)
                break;
            off += static_cast<std::size_t>(n);
        }
        ::close(writer);
    });
    RopeFileResult r = readRopeFile(p);
    sender.join();
    EXPECT_EQ(textOf(r), "UTF-8: " + sent + rest);
}

TEST(RopeFile, RefusedThreadsLeaveTheReadToTheCaller) {
    TempDir dir;
    std::string bytes;
    while (bytes.size() < (std::size_t{12} << 20))
        bytes += "gr\u00FC\u00DFe \U0001F600 line\n";
    std::string p = dir.file("large.txt", bytes);
    testing::shareWithNobody(dir.path());
    testing::shareWithNobody(p);
    std::string outcome = testing::runUnprivileged([&] {
        // Checked first, because with threads still starting the two comparisons below would prove
        // nothing about doing without them.
        if (!testing::refuseNewThreads())
            return std::string("threads still start");
        if (textOf(readRopeFile(p)) != "UTF-8: " + bytes)
            return std::string("the file read wrong");
        // Building a text straight from memory has to work without new threads too.
        if (RopeText::fromValidUtf8(std::string_view(bytes)).toUtf8() != bytes)
            return std::string("the text built wrong");
        return std::string("read whole");
    });
    EXPECT_EQ(outcome, "read whole");
}

TEST(RopeFile, LackOfMemoryIsAnIoFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reports a lack of memory itself";
#endif
    TempDir dir;
    std::string p = dir.path() + "/big.txt";
    // The file has a length of 1 GiB but takes up almost no disk space.
    std::filesystem::resize_file(dir.file("big.txt", ""), std::uintmax_t{1} << 30); // sparse
    testing::shareWithNobody(dir.path());
    testing::shareWithNobody(p);
    std::string outcome = testing::runUnprivileged([&] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // The first number in statm is the size of the address space in pages. The limit leaves 64
        // MiB above what is already in use, far too little for a 1 GiB file. It is set inside the
        // lambda because an unprivileged process cannot raise a lowered hard limit again.
        rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                       (rlim_t{64} << 20);
        rlimit as{limit, limit};
        if (::setrlimit(RLIMIT_AS, &as) != 0)
            return std::string("setrlimit failed");
        try {
            (void)readRopeFile(p);
            return std::string("no failure");
        } catch (const IoFailure &e) {
            return e.text();
        }
    });
    // The reason is the system's own message for a failed allocation, not the "larger than the
    // memory available" that reading past the limit gives.
    EXPECT_EQ(outcome, p + ": openFile: resource exhausted (Cannot allocate memory)");
}

TEST(RopeFile, ReadsFromAPipeWithoutASize) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // More than the 64 KiB a Linux pipe holds by default, so the text cannot arrive in one go, and
    // the writer needs its own thread.
    std::string bytes(100000, 'x');
    bytes += "\nend";
    std::thread writer([&] {
        std::size_t off = 0;
        while (off < bytes.size()) {
            ssize_t n = ::write(fds[1], bytes.data() + off, bytes.size() - off);
            if (n <= 0)
                break;
            off += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    RopeFileResult r = readRopeFile("/dev/fd/" + std::to_string(fds[0]));
    writer.join();
    ::close(fds[0]);
    ASSERT_TRUE(std::holds_alternative<RopeFileRead>(r));
    EXPECT_EQ(std::get<RopeFileRead>(r).text.toUtf8(), bytes);
}

// Endless sources and files beyond the limit fail as a lack of memory instead of growing the
// process until the kernel kills it; a file of exactly the limit is read whole.
TEST(RopeFile, MoreBytesThanTheLimitFailBeforeUsingThemUp) {
    TempDir dir;
    // Not a multiple of the piece size, so the limit falls inside the fourth piece and not on a
    // border.
    const std::size_t limit = 3 * kRopeFilePieceBytes + 17;
    const std::string fits = dir.file("fits.txt", std::string(limit, 'a'));
    const std::string over = dir.file("over.txt", std::string(limit + 1, 'a'));
    struct Case {
        const char *name;
        std::string path;
    } fail[] = {{"an endless device", "/dev/zero"},
                {"a regular file one byte over", over}};
    for (const Case &c : fail) {
        SCOPED_TRACE(c.name);
        try {
            (void)readRopeFile(c.path, limit);
            // Does not return, so the remaining case still runs.
            ADD_FAILURE() << "read whole";
        } catch (const IoFailure &e) {
            EXPECT_EQ(e.text(),
                      c.path + ": openFile: resource exhausted (larger than the memory available)");
        }
    }
    RopeFileResult r = readRopeFile(fits, limit);
    ASSERT_TRUE(std::holds_alternative<RopeFileRead>(r));
    EXPECT_EQ(std::get<RopeFileRead>(r).text.length(), static_cast<std::int64_t>(limit));
    // An endless pipe fails the same way, however little its writer sends at a time.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Its write after the reader closes fails with EPIPE; the signal stays with the thread.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // Ends when stop is set or when a write fails; three bytes at a time keep each arrival
        // tiny.
        while (!stop && ::write(fds[1], "ab\n", 3) == 3) {
        }
    });
    EXPECT_THROW((void)readRopeFile("/dev/fd/" + std::to_string(fds[0]), limit), IoFailure);
    // The flag alone is not enough, since the writer may be waiting in a full pipe. Closing the
    // read end makes that write fail, and only then can the join return. The write end is closed
    // after the join because the thread uses it until then.
    stop = true;
    ::close(fds[0]); // the writer's next write fails
    writer.join();
    ::close(fds[1]);
    EXPECT_GT(readableBytes(), std::size_t{0});
}

} // namespace
} // namespace korvel
