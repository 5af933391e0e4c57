/*
 * Checks stepping through, adding to and closing in a list of buffers held as a zipper: the
 * buffers before the current one, the current one, and those after it. The table test applies one
 * or two operations to prepared zippers and compares the resulting order of names as a string. A
 * move at either end stays put, and closing the only buffer leaves the list as it was.
 */
#include "tests/buffer/BufferTestUtil.hpp"
#include "tests/text/ListTestUtil.hpp"

namespace korvel {
namespace {

Buffer named(const char *name) {
    Buffer b = newBuffer();
    b.name = name;
    return b;
}

// The names in order, the current one in brackets.
std::string order(const BufferZipper &z) {
    // bzBefore holds the nearest buffer first, so it is reversed to read from left to right: atR,
    // built as {{Q, P}, R, {}}, gives "P Q [R]".
    std::string s;
    for (const Buffer &b : test::reversed(z.bzBefore))
        s += b.name + " ";
    s += "[" + z.bzAt.name + "]";
    for (const Buffer &b : z.bzAfter)
        s += " " + b.name;
    return s;
}

// Made inside the tests: a buffer's window needs the screen size set for the test first.
struct Open {
    Buffer P = named("P"), Q = named("Q"), R = named("R"), N = named("N");
    BufferZipper atQ{{P}, Q, {R}};
    BufferZipper atR{{Q, P}, R, {}};
    BufferZipper atP{{}, P, {Q, R}};
    BufferZipper alone{{}, P, {}};
};

TEST(BufferList, MovesAddsAndCloses) {
    const Open o;
    const auto &[P, Q, R, N, atQ, atR, atP, alone] = o;
    const std::tuple<const char *, BufferZipper, const char *> cases[] = {
        {"next from Q", nextBuffer(atQ), "P Q [R]"},
        {"previous from Q", previousBuffer(atQ), "[P] Q R"},
        {"close Q", closeBuffer(atQ), "P [R]"},
        {"next from the last", nextBuffer(atR), "P Q [R]"},
        {"close the last", closeBuffer(atR), "P [Q]"},
        {"previous from the first", previousBuffer(atP), "[P] Q R"},
        {"close the first", closeBuffer(atP), "[Q] R"},
        {"next alone", nextBuffer(alone), "[P]"},
        {"previous alone", previousBuffer(alone), "[P]"},
        {"close alone", closeBuffer(alone), "[P]"},
        {"add after Q", addBuffer(N, atQ), "P Q [N] R"},
        {"add then previous", previousBuffer(addBuffer(N, atQ)), "P [Q] N R"},
        {"add then next", nextBuffer(addBuffer(N, atQ)), "P Q N [R]"},
    };
    for (const auto &[name, z, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(order(z), expected);
    }
    // order() shows names alone, so two of the calls that must change nothing are also compared as
    // whole zippers.
    EXPECT_EQ(closeBuffer(alone), alone);
    EXPECT_EQ(nextBuffer(atR), atR);
}

TEST(BufferList, ClosingAModifiedBufferDropsIt) {
    const Open o;
    const auto &[P, Q, R, N, atQ, atR, atP, alone] = o;
    // The modified flag does not hold a buffer back from closing: R, the next one, becomes current
    // and P stays before it.
    Buffer changed = insertText(test::rope("x"), Q);
    changed.modified = true;
    EXPECT_EQ(closeBuffer(BufferZipper{{P}, changed, {R}}), (BufferZipper{{P}, R, {}}));
}

} // namespace
} // namespace korvel
