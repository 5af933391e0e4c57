// The memory still available: the kernel's estimate, and a container's own limit, which the
// kernel's estimate does not know of.
#include "platform/io/Memory.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

namespace {

// The number a one-line control file holds; nothing for "max", a missing file or garbage.
bool readNumber(const std::string &path, std::uint64_t &n) {
    std::ifstream in(path);
    return static_cast<bool>(in >> n);
}

// The process's groups, from /proc/self/cgroup: in the unified hierarchy, and in the older
// one's memory controller.
struct GroupPaths {
    std::string unified, memory;
};
GroupPaths groupPaths() {
    GroupPaths paths;
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        if (controllers == ",,")
            paths.unified = line.substr(second + 1);
        else if (controllers.find(",memory,") != std::string::npos)
            paths.memory = line.substr(second + 1);
    }
    return paths;
}

// The sum of the named counters in a file of "name value [unit]" lines; nothing when none of
// them is there.
std::optional<std::uint64_t> counterSum(const std::string &path,
                                        std::initializer_list<std::string_view> names) {
    std::ifstream in(path);
    std::string key;
    std::uint64_t value = 0;
    std::optional<std::uint64_t> sum;
    while (in >> key >> value) {
        if (std::find(names.begin(), names.end(), key) != names.end())
            sum = sum.value_or(0) + value;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return sum;
}

// What is left under the limit of a group whose files lie in dir, if it has one. The group's
// usage counts the file cache, which the kernel reclaims before it fails an allocation.
void underLimit(const std::string &dir, const char *limitFile, const char *usageFile,
                const char *activeFile, const char *inactiveFile, std::size_t &left) {
    std::uint64_t limit = 0;
    std::uint64_t usage = 0;
    if (!readNumber(dir + "/" + limitFile, limit) || !readNumber(dir + "/" + usageFile, usage))
        return;
    const std::uint64_t cache =
        counterSum(dir + "/memory.stat", {activeFile, inactiveFile}).value_or(0);
    usage -= std::min(usage, cache);
    left = std::min<std::size_t>(left, limit > usage ? limit - usage : 0);
}

} // namespace

std::size_t availableMemoryBytes() {
    std::size_t left = SIZE_MAX;
    if (const auto kib = counterSum("/proc/meminfo", {"MemAvailable:"}))
        left = static_cast<std::size_t>(*kib) << 10;
    // Inside a container the group's own directory is usually what is mounted, so both it and
    // the mount's root are tried.
    const GroupPaths groups = groupPaths();
    for (const std::string &dir :
         {"/sys/fs/cgroup" + groups.unified, std::string("/sys/fs/cgroup")})
        underLimit(dir, "memory.max", "memory.current", "active_file", "inactive_file", left);
    for (const std::string &dir :
         {"/sys/fs/cgroup/memory" + groups.memory, std::string("/sys/fs/cgroup/memory")})
        underLimit(dir, "memory.limit_in_bytes", "memory.usage_in_bytes", "total_active_file",
                   "total_inactive_file", left);
    return left;
}

} // namespace korvel
