#include "platform/io/RopeFile.hpp"

#include "platform/io/IoFailure.hpp"
#include "tests/io/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace korvel {
namespace {

std::string fixture(const std::string &name) {
    return std::string(KORVEL_FIXTURES) + "/load/" + name;
}

// A fresh directory under the system's temporary one, removed with its files at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-io-XXXXXX");
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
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
    std::filesystem::permissions(p, std::filesystem::perms::none);
    testing::shareWithNobody(dir.path());
    testing::shareWithNobody(p);
    std::string failure = testing::runUnprivileged([&] {
        try {
            (void)readRopeFile(p);
            return std::string("no failure");
        } catch (const IoFailure &e) {
            return e.operation() + ": " + e.kind();
        }
    });
    EXPECT_EQ(failure, "openFile: permission denied");
}

TEST(RopeFile, LargeFileIsReadWholeInParts) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t{40} << 20); ++i)
        bytes += "line " + std::to_string(i) + " caf\xC3\xA9\n";
    RopeFileResult r = readRopeFile(dir.file("large.txt", bytes));
    ASSERT_TRUE(std::holds_alternative<RopeFileRead>(r));
    const RopeFileRead &read = std::get<RopeFileRead>(r);
    EXPECT_EQ(read.text.byteSize(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(read.text.toUtf8() == bytes);
    read.text.checkInvariants();
}

TEST(RopeFile, ReadsFromAPipeWithoutASize) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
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

} // namespace
} // namespace korvel
