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

// What is left under the limit of a group whose files lie in dir, if it has one.
void underLimit(const std::string &dir, const char *limitFile, const char *usageFile,
                std::size_t &left) {
    std::uint64_t limit = 0;
    std::uint64_t usage = 0;
    if (readNumber(dir + "/" + limitFile, limit) && readNumber(dir + "/" + usageFile, usage))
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
        underLimit(dir, "memory.max", "memory.current", left);
    const std::string older = groupPath(false);
    for (const std::string &dir :
         {"/sys/fs/cgroup/memory" + older, std::string("/sys/fs/cgroup/memory")})
        underLimit(dir, "memory.limit_in_bytes", "memory.usage_in_bytes", left);
    return left;
}

} // namespace korvel
