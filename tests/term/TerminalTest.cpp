// The terminal layer on a pseudo-terminal: opening and closing, input and output.
#include "platform/term/Terminal.hpp"

#include "platform/term/TermLog.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvel {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        // Copied into a string, because the text getenv points to may change once the variable is
        // set anew.
        if (const char *old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was not set before is removed again rather than left empty.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Held as a pointer, so the name has to outlive the object; the tests pass string literals.
    const char *name_;
    std::optional<std::string> old_;
};

// Gives the message of a TermError for the test to search. When nothing is thrown, the search runs
// on "no error" and fails; other exceptions pass through.
std::string errorOf(auto &&f) {
    try {
        f();
    } catch (const TermError &e) {
        return e.what();
    }
    return "no error";
}

// Goes field by field, as comparing the whole structure could trip over padding bytes.
bool sameModes(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalOpen, ReportsWhyItCannotStart) {
    {
        ScopedEnv term("TERM", nullptr);
        EXPECT_NE(errorOf([] { (void)standardTermConfig(); }).find("TERM"), std::string::npos);
        EXPECT_NE(errorOf([] { (void)terminalSize(); }).find("TERM"), std::string::npos);
    }
    {
        ScopedEnv term("TERM", "no-such-terminal-type");
        EXPECT_NE(errorOf([] { (void)terminalSize(); }).find("no-such-terminal-type"),
                  std::string::npos);
    }
    EXPECT_NE(errorOf([] { (void)openTerminal({"", 0, 1}); }).find("TERM"), std::string::npos);
    EXPECT_NE(errorOf([] {
                  (void)openTerminal({"no-such-terminal-type", 0, 1});
              }).find("no terminfo entry for terminal type 'no-such-terminal-type'"),
              std::string::npos);
    // A pipe has valid descriptors that are not a terminal, and the terminal type is a known one,
    // so the descriptors are left as the thing to complain about.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_NE(errorOf([&] {
                  (void)openTerminal({"xterm-256color", fds[0], fds[1]});
              }).find("not a terminal"),
              std::string::npos);
    close(fds[0]);
    close(fds[1]);
}

// A default handle accepts drawing, cursor calls and closing without effect and reports a size of
// 0 by 0. Reading throws instead, since there is no event it could return.
TEST(TerminalOpen, ClosedAndEmptyHandlesDoNothing) {
    TermHandle none;
    drawPicture(none, TermPicture{});
    revealCursor(none);
    placeCursor(none, 1, 1);
    closeTerminal(none);
    EXPECT_EQ(displaySize(none), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_THROW((void)nextInputEvent(none), TermError);
}

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        // Keeps a read in output from hanging when no bytes are there.
        fcntl(master, F_SETFL, O_NONBLOCK);
        // Saved before the layer touches the modes, to compare with those found after closing.
        ASSERT_EQ(tcgetattr(slave, &before), 0);
    }
    void TearDown() override {
        // Harmless when the test has closed the terminal itself, because a second close does
        // nothing.
        closeTerminal(term);
        if (master >= 0)
            close(master);
        close(slave);
    }

    // Every frame is sent unless a test says how long frames may be held back for input
    // that is already waiting.
    void open(std::chrono::milliseconds escapeWait = TermConfig{}.escapeWait,
              std::chrono::milliseconds burstFrameInterval = std::chrono::milliseconds(0)) {
        TermConfig config{"xterm-256color", slave, slave};
        config.escapeWait = escapeWait;
        config.burstFrameInterval = burstFrameInterval;
        term = openTerminal(config);
    }

    // What the layer has written so far; with `until`, what it writes until that has come
    // (or nothing more came for five seconds).
    std::string output(const std::string &until = {}) {
        std::string out;
        char buffer[4096];
        pollfd p{master, POLLIN, 0};
        while (until.empty() || out.find(until) == std::string::npos) {
            if (poll(&p, 1, until.empty() ? 100 : 5000) <= 0)
                break;
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    // What the layer writes while it waits for input, up to `until`; then `keys` are typed
    // and the wait must end with `expected`.
    std::string outputWhileWaiting(const std::string &until, const std::string &keys,
                                   const InputEvent &expected) {
        std::string written;
        std::thread typist([&] {
            written = output(until);
            type(keys);
        });
        EXPECT_EQ(nextInputEvent(term), expected);
        typist.join();
        return written;
    }

    void type(const std::string &bytes) {
        // One write keeps an escape sequence in one piece; a short write fails the test.
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    int master = -1, slave = -1;
    termios before{};
    TermHandle term;
};

TEST_F(PtyTest, TakesOverAndGivesBackTheTerminal) {
    open();
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    // Without ISIG, Ctrl-C and Ctrl-Z arrive as bytes instead of raising signals, and without
    // ICANON keys arrive before a line is finished.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    // IXON would swallow Ctrl-S and Ctrl-Q, and ICRNL would turn Enter into Ctrl-J.
    EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    // A read waits for at least one byte, with no timer of its own.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    std::string opening = output();
    EXPECT_NE(opening.find("\x1b[?1049h"), std::string::npos);   // alternate screen
    EXPECT_NE(opening.find("\x1b[?1h\x1b="), std::string::npos); // keypad transmit
    EXPECT_EQ(displaySize(term), (std::pair<std::int64_t, std::int64_t>{80, 24}));
    // The terminal is still in use here, so a second open is refused.
    EXPECT_THROW((void)openTerminal({"xterm-256color", slave, slave}), TermError);

    // Kept to show that closing one handle also closes its copies.
    TermHandle copy = term;
    closeTerminal(term);
    EXPECT_FALSE(term.isOpen());
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(sameModes(before, after));
    std::string closing = output();
    EXPECT_NE(closing.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(closing.find("\x1b[?25h"), std::string::npos);
    // Closing again, or through a copy, changes nothing more.
    closeTerminal(copy);
    drawPicture(copy, TermPicture{});
    EXPECT_EQ(output(), "");
    EXPECT_THROW((void)nextInputEvent(copy), TermError);
}

TEST_F(PtyTest, ReadsKeysOneAtATime) {
    // The escape wait never runs out here, so however the bytes are split between reads,
    // they give the same keys.
    open(std::chrono::hours(1));
    type("\x13\x1bm\x1b[1;5Cx");
    EXPECT_EQ(nextInputEvent(term), ctrlEvent(U's'));
    EXPECT_EQ(nextInputEvent(term), metaEvent(U'm'));
    EXPECT_EQ(nextInputEvent(term), namedEvent(KeyKind::Right, {InputModifier::Ctrl}));
    EXPECT_EQ(nextInputEvent(term), charEvent(U'x'));
    // Sequences split across two reads are still one key each.
    type("\x1b[1;");
    usleep(5000);
    type("2D");
    EXPECT_EQ(nextInputEvent(term), namedEvent(KeyKind::Left, {InputModifier::Shift}));
    type("\x1b");
    usleep(50000); // past the standard wait: this one is longer
    type("m");
    EXPECT_EQ(nextInputEvent(term), metaEvent(U'm'));
}

TEST_F(PtyTest, AnEscapeWhoseWaitRanOutIsTheEscapeKey) {
    open(std::chrono::milliseconds(0));
    type("\x1b");
    EXPECT_EQ(nextInputEvent(term), namedEvent(KeyKind::Esc));
    // Whatever comes after it once it has been decided is keys of its own.
    type("x\x1b");
    EXPECT_EQ(nextInputEvent(term), charEvent(U'x'));
    EXPECT_EQ(nextInputEvent(term), namedEvent(KeyKind::Esc));
    type("[A");
    EXPECT_EQ(nextInputEvent(term), charEvent(U'['));
    EXPECT_EQ(nextInputEvent(term), charEvent(U'A'));
}

TEST_F(PtyTest, SendsFramesWhenWaitingForInput) {
    open();
    // Throws away the opening sequences, so that later checks see frames alone.
    output();
    TermPicture picture{{textImage(defaultAttr(), "hello there")}};
    drawPicture(term, picture);
    revealCursor(term);
    placeCursor(term, 3, 2);
    EXPECT_EQ(output(), ""); // held back until the layer waits
    type("a");
    EXPECT_EQ(nextInputEvent(term), charEvent(U'a'));
    std::string frame = output();
    EXPECT_NE(frame.find("hello there"), std::string::npos);
    // placeCursor takes column 3 and row 2 from zero, which is sent as row 3, column 4.
    EXPECT_NE(frame.rfind("\x1b[3;4H"), std::string::npos);

    // The same frame again sends nothing.
    drawPicture(term, picture);
    revealCursor(term);
    placeCursor(term, 3, 2);
    type("b");
    EXPECT_EQ(nextInputEvent(term), charEvent(U'b'));
    EXPECT_EQ(output(), "");

    // After a resize the layer reports the new size and draws the next frame whole.
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    raise(SIGWINCH); // the pty is not this process's terminal, so the kernel does not
    EXPECT_EQ(nextInputEvent(term), resizeEvent(100, 30));
    // The picture is the same as before and would send nothing but for the resize.
    drawPicture(term, picture);
    type("c");
    EXPECT_EQ(nextInputEvent(term), charEvent(U'c'));
    frame = output();
    EXPECT_NE(frame.find("\x1b[H\x1b[2J"), std::string::npos);
    EXPECT_NE(frame.find("hello there"), std::string::npos);
}

TEST_F(PtyTest, FramesWaitWhileKeysAreWaiting) {
    open(TermConfig{}.escapeWait, std::chrono::hours(1));
    output();
    type("abc");
    // Until the layer's reader has taken all three.
    for (int unread = 1; unread > 0; usleep(1000))
        ASSERT_EQ(ioctl(slave, FIONREAD, &unread), 0);
    usleep(20000);
    const char *const frames[] = {"first frame", "second frame", "third frame"};
    for (int i = 0; i < 3; ++i) {
        drawPicture(term, TermPicture{{textImage(defaultAttr(), frames[i])}});
        EXPECT_EQ(nextInputEvent(term), charEvent(U"abc"[i]));
    }
    EXPECT_EQ(output(), "");
    // With no key waiting, the last frame drawn goes out, and only that one.
    drawPicture(term, TermPicture{{textImage(defaultAttr(), "last frame")}});
    const std::string sent = outputWhileWaiting("last frame", "d", charEvent(U'd'));
    EXPECT_NE(sent.find("last frame"), std::string::npos);
    EXPECT_EQ(sent.find("frame", sent.find("frame") + 1), std::string::npos) << sent;
}

TEST_F(PtyTest, TakesTheTerminalAgainAndDrawsItWholeWhenContinued) {
    open();
    const std::string opening = output();
    drawPicture(term, TermPicture{{textImage(defaultAttr(), "hello there")}});
    revealCursor(term);
    placeCursor(term, 3, 2);
    type("a");
    EXPECT_EQ(nextInputEvent(term), charEvent(U'a'));
    output();

    // As a shell leaves the terminal after a stop: in its own modes.
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    raise(SIGCONT); // handled before raise returns
    termios modes{};
    ASSERT_EQ(tcgetattr(slave, &modes), 0);
    EXPECT_EQ(modes.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    // The last picture comes again whole while the layer waits, without a key to wake it.
    const std::string again = outputWhileWaiting("hello there", "b", charEvent(U'b'));
    EXPECT_TRUE(again.starts_with(opening)) << again;
    EXPECT_NE(again.find("hello there", opening.size()), std::string::npos);
    EXPECT_NE(again.rfind("\x1b[3;4H"), std::string::npos);

    // A resize while the process was stopped is reported when it continues.
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    raise(SIGCONT);
    EXPECT_EQ(nextInputEvent(term), resizeEvent(100, 30));
}

TEST_F(PtyTest, LatencyLogPairsEachEventWithTheFrameWrittenAfterIt) {
    std::string path = testing::TempDir() + "korvel-term-log.txt";
    // Entries left by an earlier run would otherwise be counted too.
    std::remove(path.c_str());
    {
        // The variable is set just while opening, so the log has to be chosen at that moment.
        ScopedEnv log("KORVEL_TERM_LOG", path.c_str());
        open();
    }
    output();
    // start and end enclose the key presses, so logged times can be checked without knowing them
    // exactly.
    std::int64_t start = monotonicNs();
    type("a");
    EXPECT_EQ(nextInputEvent(term), charEvent(U'a'));
    // Held back until the next wait for input. By then b and c are already in the pseudo-terminal,
    // yet they have to be paired with the second frame.
    drawPicture(term, TermPicture{{textImage(defaultAttr(), "first")}});
    // "b" and "c" come together; the frame after them answers both.
    type("bc");
    EXPECT_EQ(nextInputEvent(term), charEvent(U'b'));
    EXPECT_EQ(nextInputEvent(term), charEvent(U'c'));
    drawPicture(term, TermPicture{{textImage(defaultAttr(), "second")}});
    // A key with no frame after it before the close has none.
    type("d");
    EXPECT_EQ(nextInputEvent(term), charEvent(U'd'));
    std::int64_t end = monotonicNs();
    closeTerminal(term);

    std::ifstream in(path);
    std::string header;
    ASSERT_TRUE(std::getline(in, header));
    EXPECT_EQ(header[0], '#');
    std::vector<TermLog::Entry> entries;
    TermLog::Entry e;
    // Each line holds three numbers, and the loop ends with the file.
    while (in >> e.arrival >> e.written >> e.bytes)
        entries.push_back(e);
    ASSERT_EQ(entries.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(entries[i].arrival, start);
        EXPECT_LE(entries[i].arrival, end);
        if (i > 0) {
            EXPECT_GE(entries[i].arrival, entries[i - 1].arrival);
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(entries[i].written, entries[i].arrival);
        EXPECT_LE(entries[i].written, end);
        EXPECT_GT(entries[i].bytes, 0);
    }
    // One frame answers both b and c, so they share its time, which is later than that of the
    // frame for a.
    EXPECT_EQ(entries[1].written, entries[2].written);
    EXPECT_GT(entries[1].written, entries[0].written);
    // Zero stands for an event that no frame followed.
    EXPECT_EQ(entries[3].written, 0);
    std::remove(path.c_str());
}

TEST_F(PtyTest, EndOfInputIsAnErrorNotAHang) {
    open();
    // Hangs up the slave end, so a read there ends instead of waiting for keys.
    close(master);
    // Keeps TearDown from closing the same descriptor a second time.
    master = -1;
    EXPECT_THROW((void)nextInputEvent(term), TermError);
}

} // namespace
} // namespace korvel
