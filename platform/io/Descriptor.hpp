// Owning a file descriptor, writing all of a run of bytes to one, and refusing terminals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Holds an open descriptor (or none, when negative) and closes it when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    [[nodiscard]] int get() const { return fd_; }
    // Closes now and says whether that succeeded: a delayed write error can surface here.
    bool close();

private:
    int fd_;
};

// Writes every byte to fd, going on after partial writes and interruptions; false, with errno
// set, when a write fails. Allocates nothing.
bool writeAll(int fd, std::string_view bytes);
// The pieces in order, gathered into as few writes as the system takes.
bool writeAll(int fd, const std::vector<std::string_view> &pieces);

// Throws an IoFailure when fd is a terminal. Reading one would wait for keys for ever (or take
// another session's), and writing one would let the text drive that terminal.
void refuseTerminal(const std::string &path, const char *operation, int fd);

} // namespace korvel
