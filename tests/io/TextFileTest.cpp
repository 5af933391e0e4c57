#include "platform/io/TextFile.hpp"

#include "platform/io/IoFailure.hpp"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace korvel {
namespace {

namespace fs = std::filesystem;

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

std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void putFile(const fs::path &p, const std::string &bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

mode_t modeOf(const fs::path &p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

mode_t currentUmask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

RopeText rope(std::string_view utf8) {
    return RopeText::fromUtf8(utf8);
}

class TextFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "korvel-textfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ASSERT_TRUE(utf8_.ok());
    }
    void TearDown() override {
        if (latin1_) {
            ::unsetenv("LOCPATH");
            latin1_.reset();
        }
        if (!mounted_.empty())
            ::umount2(mounted_.c_str(), MNT_DETACH);
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // Only the named files remain: no new file was left behind.
    void expectOnlyFiles(const fs::path &d, std::vector<std::string> names) {
        std::vector<std::string> found;
        for (const auto &e : fs::directory_iterator(d))
            found.push_back(e.path().filename());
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
        return IoFailure(path, "", "", "");
    }

    // Switches to an ISO-8859-1 locale built for the test, as none is installed.
    void useLatin1Locale() {
        auto dir = dir_ / "locale";
        fs::create_directory(dir);
        std::string build = "localedef -i en_US -f ISO-8859-1 " +
                            (dir / "en_US.ISO-8859-1").string() + " >/dev/null 2>&1";
        (void)std::system(build.c_str());
        ::setenv("LOCPATH", dir.c_str(), 1);
        latin1_.emplace("en_US.ISO-8859-1");
        ASSERT_TRUE(latin1_->ok()) << "localedef could not build en_US.ISO-8859-1";
    }

    fs::path dir_;
    std::string mounted_;
    LocaleGuard utf8_{"C.UTF-8"};
    std::optional<LocaleGuard> latin1_;
};

// The gconv modules mapped into this process: shared objects in glibc's gconv directory
// (setlocale alone maps its module cache).
std::string mappedGconvModules() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    while (std::getline(maps, line)) {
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
    EXPECT_EQ(modeOf(p), 0666 & ~currentUmask());
    expectOnlyFiles(dir_, {"new.txt"});
}

TEST_F(TextFile, LargeTextOfManyChunksIsWrittenWhole) {
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "row " + std::to_string(i) + " \xC3\xA9\n";
    auto p = dir_ / "big.txt";
    writeTextFile(p.string(), rope(text));
    EXPECT_EQ(readFile(p), text);
}

TEST_F(TextFile, ReplacingKeepsPermissionBits) {
    auto p = dir_ / "old.txt";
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
    fs::create_symlink("real/target.txt", dir_ / "link.txt");
    writeTextFile((dir_ / "link.txt").string(), rope("through the link\n"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(readFile(dir_ / "real" / "target.txt"), "through the link\n");
    expectOnlyFiles(dir_ / "real", {"target.txt"});
}

TEST_F(TextFile, DanglingSymbolicLinkCreatesItsTarget) {
    fs::create_symlink("made.txt", dir_ / "link.txt");
    writeTextFile((dir_ / "link.txt").string(), rope("x"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(readFile(dir_ / "made.txt"), "x");
}

TEST_F(TextFile, HardLinkedFileStaysShared) {
    auto a = dir_ / "a.txt";
    auto b = dir_ / "b.txt";
    putFile(a, "old\n");
    fs::create_hard_link(a, b);
    writeTextFile(a.string(), rope("both names\n"));
    EXPECT_EQ(readFile(a), "both names\n");
    EXPECT_EQ(readFile(b), "both names\n");
    EXPECT_EQ(fs::hard_link_count(a), 2u);
}

TEST_F(TextFile, PackedTextIsWrittenLikeTheRope) {
    auto p = dir_ / "packed.txt";
    std::string text = "a\xC3\xA9\n\xF0\x9F\x98\x80";
    writeTextFile(p.string(), PackedText::fromUtf8(text));
    EXPECT_EQ(readFile(p), text);
}

TEST_F(TextFile, AsciiLocaleRefusesCharactersItCannotEncode) {
    LocaleGuard c("C");
    ASSERT_TRUE(c.ok());
    auto p = dir_ / "kept.txt";
    putFile(p, "original\n");
    IoFailure e = failureOf(p.string(), rope("plain ascii, then caf\xC3\xA9\n"));
    EXPECT_EQ(e.kind(), "invalid argument");
    EXPECT_EQ(e.message(), "cannot encode U+00E9 in ANSI_X3.4-1968");
    EXPECT_EQ(readFile(p), "original\n");
    expectOnlyFiles(dir_, {"kept.txt"});

    EXPECT_THROW(writeTextFile(p.string(), PackedText::fromUtf8("\xE2\x82\xAC")), IoFailure);
    writeTextFile(p.string(), rope("ascii is fine\n"));
    EXPECT_EQ(readFile(p), "ascii is fine\n");
}

TEST_F(TextFile, Latin1LocaleWritesLatin1WithoutLoadingAPlugin) {
    useLatin1Locale();
    auto p = dir_ / "latin1.txt";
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
        EXPECT_EQ(e.path(), c.path);
    }
    expectOnlyFiles(dir_, {"sub"});
    expectOnlyFiles(dir_ / "sub", {});
}

TEST_F(TextFile, ReadOnlyDirectoryFailsAndKeepsTheFile) {
    auto ro = dir_ / "ro";
    fs::create_directory(ro);
    putFile(ro / "f.txt", "original\n");
    if (::geteuid() == 0) {
        // Permission bits do not stop root; a read-only bind mount does.
        if (::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "running as root without permission to bind-mount";
        mounted_ = ro.string();
        if (::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            GTEST_SKIP() << "cannot remount read-only";
    } else {
        fs::permissions(ro, static_cast<fs::perms>(0555));
    }
    IoFailure e = failureOf((ro / "f.txt").string(), rope("new\n"));
    EXPECT_EQ(e.kind(), "permission denied");
    EXPECT_EQ(readFile(ro / "f.txt"), "original\n");
    expectOnlyFiles(ro, {"f.txt"});
    if (mounted_.empty())
        fs::permissions(ro, fs::perms::owner_all, fs::perm_options::add);
}

TEST_F(TextFile, ReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    auto p = dir_ / "ro.txt";
    putFile(p, "original\n");
    fs::permissions(p, static_cast<fs::perms>(0444));
    EXPECT_EQ(failureOf(p.string(), rope("new\n")).kind(), "permission denied");
    EXPECT_EQ(readFile(p), "original\n");
}

TEST_F(TextFile, FullDiskFailsAndKeepsTheFile) {
    auto small = dir_ / "small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a size-limited tmpfs here";
    mounted_ = small.string();
    putFile(small / "f.txt", "original\n");
    IoFailure e = failureOf((small / "f.txt").string(), rope(std::string(256 * 1024, 'x')));
    EXPECT_EQ(e.kind(), "resource exhausted");
    EXPECT_EQ(readFile(small / "f.txt"), "original\n");
    expectOnlyFiles(small, {"f.txt"});
}

} // namespace
} // namespace korvel
