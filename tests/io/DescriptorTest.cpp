// Writing all of a run of bytes, and closing what a Descriptor holds.
#include "platform/io/Descriptor.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace korvel {
namespace {

// What a reader of the other end of a pipe gets while writeAll writes into it.
template <class Bytes> std::string throughPipe(const Bytes &bytes) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::string got;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
    });
    {
        Descriptor writeEnd(fds[1]);
        EXPECT_TRUE(writeAll(writeEnd.get(), bytes));
    }
    reader.join();
    ::close(fds[0]);
    return got;
}

TEST(Descriptor, WriteAllGivesEveryByteInOrder) {
    // More pieces than one writev takes, empty ones among them, and more bytes than the pipe
    // holds, so that the writes wait on the reader part-way.
    std::vector<std::string> owned;
    std::string expected;
    for (std::size_t i = 0; i < 3000; ++i) {
        owned.push_back(i % 7 == 0 ? std::string() : std::string(i % 301, char('a' + i % 26)));
        expected += owned.back();
    }
    std::vector<std::string_view> pieces(owned.begin(), owned.end());
    EXPECT_TRUE(throughPipe(pieces) == expected);
    EXPECT_TRUE(throughPipe(std::string_view(expected)) == expected);
    EXPECT_EQ(throughPipe(std::vector<std::string_view>{}), "");
    EXPECT_EQ(throughPipe(std::string_view()), "");
}

TEST(Descriptor, FailuresAreReportedWithTheirError) {
    Descriptor readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_GE(readOnly.get(), 0);
    errno = 0;
    EXPECT_FALSE(writeAll(readOnly.get(), std::string_view("x")));
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(writeAll(readOnly.get(), std::vector<std::string_view>{"", "y"}));
    EXPECT_EQ(errno, EBADF);
    int fd = readOnly.get();
    EXPECT_TRUE(readOnly.close());
    EXPECT_EQ(readOnly.get(), -1);
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

} // namespace
} // namespace korvel
