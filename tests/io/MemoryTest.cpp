#include "platform/io/Memory.hpp"

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace korvel {
namespace {

std::uint64_t memAvailable() {
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    while (info >> key >> kib) {
        if (key == "MemAvailable:")
            return kib << 10;
        info.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

TEST(Memory, NoMoreThanTheKernelEstimates) {
    const std::size_t available = availableMemoryBytes();
    EXPECT_GT(available, std::size_t{0});
    // The estimate moves while the test runs; a gigabyte either way is plenty.
    EXPECT_LE(available, memAvailable() + (std::uint64_t{1} << 30));
}

// A directory on a disk: the working one (the build's, under ctest) or the system's temporary
// one, whichever is not a tmpfs; empty when both are.
std::string cacheDirectory() {
    for (const std::string &dir :
         {std::string("."), std::filesystem::temp_directory_path().string()}) {
        struct statfs fs {};
        if (::statfs(dir.c_str(), &fs) == 0 && fs.f_type != TMPFS_MAGIC)
            return dir;
    }
    return {};
}

// A container's limit, which the kernel's estimate knows nothing of, bounds the answer too;
// the group's file cache does not count against it.
TEST(Memory, AControlGroupsLimitBoundsIt) {
    namespace fs = std::filesystem;
    // The older hierarchy's memory controller, or the unified one's root, where the
    // controller shows in the subtree's list.
    struct Layout {
        std::string root, limitFile, marker;
    } layouts[] = {{"/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes"},
                   {"/sys/fs/cgroup", "memory.max", "cgroup.subtree_control"}};
    const std::uint64_t limit = std::uint64_t{256} << 20;
    for (const Layout &l : layouts) {
        const std::string group = l.root + "/korvel-test-" + std::to_string(::getpid());
        if (!fs::exists(l.root + "/" + l.marker) || ::mkdir(group.c_str(), 0755) != 0)
            continue;
        if (!(std::ofstream(group + "/" + l.limitFile) << limit)) {
            ::rmdir(group.c_str());
            continue;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            std::ofstream(group + "/cgroup.procs") << ::getpid() << std::flush;
            std::ifstream own("/proc/self/cgroup");
            const std::string groups((std::istreambuf_iterator<char>(own)), {});
            const std::string disk = cacheDirectory();
            if (groups.find("/korvel-test-") == std::string::npos || disk.empty())
                _exit(2); // the group would not take the process, or no disk to cache
            // File cache the group's usage counts, but which the kernel would give back:
            // written on a disk, since a tmpfs's pages cannot be given back.
            const std::string cached =
                cacheDirectory() + "/korvel-cache-" + std::to_string(::getpid());
            {
                std::ofstream out(cached, std::ios::binary);
                const std::string mib(std::size_t{1} << 20, 'x');
                for (int i = 0; i < 192; ++i)
                    out << mib;
            }
            const std::size_t available = availableMemoryBytes();
            fs::remove(cached);
            _exit(available <= limit && available > limit / 2 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::rmdir(group.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
            continue;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << l.root;
        return;
    }
    GTEST_SKIP() << "no memory control group can be made here";
}

} // namespace
} // namespace korvel
