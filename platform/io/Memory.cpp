// The memory still available: the kernel's estimate, and a container's own limit, which the
// kernel's estimate does not know of.
#include "platform/io/Memory.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

namespace korvel {

namespace {

// The number a one-line control file holds; nothing for "max", a missing file or garbage.
bool readNumber(const std::string &path, std::uint64_t &n) {
    std::ifstream in(path);
    return static_cast<bool>(in >> n);
}

// The control group's path of the hierarchy named by prefix ("0::" for the unified one,
// "memory" among a line's controllers for the older one), from /proc/self/cgroup.
std::string groupPath(bool unified) {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        if (unified ? controllers == ",," : controllers.find(",memory,") != std::string::npos)
            return line.substr(second + 1);
    }
    return {};
}

// The sum of the named counters in a group's memory.stat.
std::uint64_t statSum(const std::string &path, const char *a, const char *b) {
    std::ifstream in(path);
    std::string key;
    std::uint64_t value = 0;
    std::uint64_t sum = 0;
    while (in >> key >> value)
        if (key == a || key == b)
            sum += value;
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
    const std::uint64_t cache = statSum(dir + "/memory.stat", activeFile, inactiveFile);
    usage -= std::min(usage, cache);
    left = std::min<std::size_t>(left, limit > usage ? limit - usage : 0);
}

} // namespace

std::size_t availableMemoryBytes() {
    std::size_t left = SIZE_MAX;
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    while (info >> key >> kib) {
        if (key == "MemAvailable:") {
            left = static_cast<std::size_t>(kib) << 10;
            break;
        }
        info.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    // Inside a container the group's own directory is usually what is mounted, so both it and
    // the mount's root are tried.
    const std::string unified = groupPath(true);
    for (const std::string &dir : {"/sys/fs/cgroup" + unified, std::string("/sys/fs/cgroup")})
        underLimit(dir, "memory.max", "memory.current", "active_file", "inactive_file", left);
    const std::string older = groupPath(false);
    for (const std::string &dir :
         {"/sys/fs/cgroup/memory" + older, std::string("/sys/fs/cgroup/memory")})
        underLimit(dir, "memory.limit_in_bytes", "memory.usage_in_bytes", "total_active_file",
                   "total_inactive_file", left);
    return left;
}

} // namespace korvel
