// Running a piece of a test as an ordinary user. Root passes every permission check, and CI
// runs as root, so tests of what a permission refuses run their subject in a child process
// that has given up root for the user "nobody" (65534). Run as another user, they just fork.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace korvel::testing {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// The text fn returns, computed in a child process running as nobody (when we are root) or
// as ourselves. An exception escaping fn comes back as "exception: " and its message. The
// files fn touches must be reachable by that user (see shareWithNobody).
inline std::string runUnprivileged(const std::function<std::string()> &fn) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 ||
                                 ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
                                 ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(3);
        std::string out;
        try {
            out = fn();
        } catch (const std::exception &e) {
            out = std::string("exception: ") + e.what();
        } catch (...) {
            out = "exception";
        }
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(4);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("unprivileged child failed with status " + std::to_string(status));
    return out;
}

// In a child of runUnprivileged: from now on no thread can be started (the user may own
// one process at most, a limit that binds every user but root). False if one still starts.
inline bool refuseNewThreads() {
    rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0)
        return false;
    try {
        std::thread([] {}).join();
        return false;
    } catch (const std::system_error &) {
        return true;
    }
}

// Hands path to nobody, so that a child of runUnprivileged owns it (a no-op when not root).
inline void shareWithNobody(const std::string &path) {
    if (::geteuid() == 0 && ::chown(path.c_str(), kNobody, kNogroup) != 0)
        throw std::runtime_error("cannot hand " + path + " to nobody");
}

} // namespace korvel::testing
