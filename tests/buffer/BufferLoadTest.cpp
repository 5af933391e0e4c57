/*
 * Checks loading files into buffers: decoding, the detected encoding, the name and path, and what
 * happens when a file cannot be read or decoded. An undecodable file quietly gives an untitled
 * buffer, while a missing one raises IoFailure. Loading several paths goes through them in order
 * and stops at the first failure.
 */
#include "tests/buffer/BufferTestUtil.hpp"

#include "platform/io/IoFailure.hpp"

#include <filesystem>
#include <fstream>

namespace korvel {
namespace {

std::string fixture(const std::string &name) {
    return std::string(KORVEL_FIXTURES) + "/load/" + name;
}

// Starts from newBuffer, so comparing with it also shows that a loaded file has no history and is
// unmodified as a new buffer is.
Buffer loaded(const std::string &path, const std::string &name, const char *text,
              const char *encoding) {
    Buffer b = newBuffer();
    b.text = test::rope(text);
    b.encoding = encoding;
    b.name = name;
    b.path = path;
    return b;
}

TEST(BufferLoad, LoadsAFileAsAFreshBuffer) {
    std::string path = fixture("utf8.txt");
    EXPECT_EQ(loadBuffer(path),
              loaded(path, "utf8.txt", "Grüße aus Köln: 日本語, Ελληνικά, emoji 😀.\nzweite Zeile\n",
                     "UTF-8"));
    // Plain ASCII is reported as UTF-8, and the third file's encoding appears under a converter
    // name, not the familiar windows-1252.
    path = fixture("ascii.txt");
    EXPECT_EQ(loadBuffer(path).encoding, "UTF-8");
    path = fixture("windows-1252.txt");
    EXPECT_EQ(loadBuffer(path).encoding, "ibm-5348_P100-1997");
}

// Unlike an undecodable file, an empty one keeps its identity.
TEST(BufferLoad, EmptyFileKeepsItsNameAndPath) {
    std::string path = fixture("empty.txt");
    EXPECT_EQ(loadBuffer(path), loaded(path, "empty.txt", "", "UTF-8"));
}

TEST(BufferLoad, NameIsWhatFollowsTheLastSlashAndThePathStaysAsGiven) {
    std::string path = std::string(KORVEL_FIXTURES) + "/load/./../load/ascii.txt";
    Buffer b = loadBuffer(path);
    EXPECT_EQ(b.name, "ascii.txt");
    EXPECT_EQ(b.path, path);

    // The working directory belongs to the whole process, so it is put back before the results are
    // checked. A path without a slash is its own name.
    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(std::string(KORVEL_FIXTURES) + "/load");
    Buffer here = loadBuffer("ascii.txt");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(here.name, "ascii.txt");
    EXPECT_EQ(here.path, "ascii.txt");
}

// Comparing with newBuffer means that the name and path of the file are not kept either.
TEST(BufferLoad, UndecodableFilesOpenAsTheUntitledBuffer) {
    EXPECT_EQ(loadBuffer(fixture("undetectable.bin")), newBuffer());
    EXPECT_EQ(loadBuffer(fixture("korean-uhc.txt")), newBuffer());
}

TEST(BufferLoad, MissingFileRaisesAndStopsTheListAtIt) {
    std::string missing = fixture("no-such-file.txt");
    try {
        (void)loadBuffer(missing);
        // Without this line the test would pass when nothing is thrown.
        FAIL() << "no failure";
    } catch (const IoFailure &e) {
        EXPECT_EQ(e.kind(), "does not exist");
        EXPECT_EQ(e.path(), missing);
    }
    // The second path would fail differently if it were read.
    try {
        (void)loadBuffers({missing, std::string(KORVEL_FIXTURES)});
        FAIL() << "no failure";
    } catch (const IoFailure &e) {
        EXPECT_EQ(e.path(), missing);
    }
}

// An empty path list still gives one untitled buffer, so a caller has something to show.
TEST(BufferLoad, LoadBuffersKeepsTheOrder) {
    std::vector<Buffer> none = loadBuffers({});
    EXPECT_EQ(none, std::vector<Buffer>{newBuffer()});
    std::vector<Buffer> two = loadBuffers({fixture("ascii.txt"), fixture("empty.txt")});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].name, "ascii.txt");
    EXPECT_EQ(two[1].name, "empty.txt");
}

} // namespace
} // namespace korvel
