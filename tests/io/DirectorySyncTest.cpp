// A directory whose sync fails after the rename: a real disk gives EIO there only when it is
// failing, so this program's fsync fails for directories on demand and passes files through.
#include "platform/io/IoFailure.hpp"
#include "platform/io/TextFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
std::atomic<int> directorySyncError{0};
} // namespace

// Takes the place of the C library's fsync in this test program, korvel_io's calls included.
extern "C" int fsync(int fd) {
    struct stat st {};
    int err = directorySyncError.load();
    if (err != 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = err;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace korvel {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DirectorySync, FailureIsReportedWithTheNewFileInPlace) {
    std::setlocale(LC_ALL, "C.UTF-8");
    std::string tmpl = (fs::temp_directory_path() / "korvel-dirsync-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const std::string p = (dir / "f.txt").string();
    std::ofstream(p) << "old\n";

    directorySyncError = EIO;
    std::string text;
    try {
        writeTextFile(p, RopeText::fromUtf8("new\n"));
    } catch (const IoFailure &e) {
        text = e.text();
    }
    EXPECT_EQ(text, p + ": syncDirectory: failed (Input/output error; the file is saved but may "
                        "not survive a crash)");
    EXPECT_EQ(readFile(p), "new\n");

    // A file system that cannot sync directories at all has nothing to report.
    directorySyncError = EINVAL;
    EXPECT_NO_THROW(writeTextFile(p, RopeText::fromUtf8("newer\n")));
    directorySyncError = 0;
    EXPECT_EQ(readFile(p), "newer\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

} // namespace
} // namespace korvel
