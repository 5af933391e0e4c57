// A pseudo-terminal pair for tests: the controlling side, and the terminal side by name.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace korvel {

class PseudoTerminal {
public:
    PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            if (const char *name = ::ptsname(master_))
                name_ = name;
        // Held open, so that the pair stays connected whoever else opens and closes it.
        if (!name_.empty())
            slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0)
            name_.clear();
    }
    ~PseudoTerminal() {
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Empty when the system gave no pair.
    [[nodiscard]] const std::string &name() const { return name_; }
    // Whether the terminal side has sent anything within the wait.
    [[nodiscard]] bool sentAnything(int waitMs) const {
        pollfd p{master_, POLLIN, 0};
        return ::poll(&p, 1, waitMs) > 0 && (p.revents & POLLIN) != 0;
    }

private:
    int master_;
    int slave_ = -1;
    std::string name_;
};

} // namespace korvel
