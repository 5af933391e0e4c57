/*
 * Checks how offsets map to lines, columns and characters, first on bare text with any offset and
 * then through the buffer forms, which take the offset from the point. Offsets count code points,
 * not bytes. Indentation and the current line's text are also read from the line that holds the
 * point.
 */
#include "tests/buffer/BufferTestUtil.hpp"

namespace korvel {
namespace {

using test::buf;
using test::rope;

// One offset in one text with the expected answers; end is the offset of the line's newline, or of
// the end of the text on the last line.
struct GeometryCase {
    const char *text;
    std::int64_t offset;
    std::int64_t line, start, end, column;
    char32_t at;
};

// Columns are the offset minus the line start, without clamping: offset 9 in the second line,
// which starts at 3, gives 6, and -1 gives -1. charAt returns 0 at or past the end. A carriage
// return is an ordinary character, so it counts towards the line's length.
TEST(BufferGeometry, LinesStartsEndsColumnsAndCharacters) {
    const GeometryCase cases[] = {
        {"", -3, 0, 0, 0, -3, 0},
        {"", 0, 0, 0, 0, 0, 0},
        {"", 4, 0, 0, 0, 4, 0},
        {"ab\ncd", 0, 0, 0, 2, 0, U'a'},
        {"ab\ncd", 1, 0, 0, 2, 1, U'b'},
        {"ab\ncd", 2, 0, 0, 2, 2, U'\n'},
        {"ab\ncd", 3, 1, 3, 5, 0, U'c'},
        {"ab\ncd", 4, 1, 3, 5, 1, U'd'},
        {"ab\ncd", 5, 1, 3, 5, 2, 0},
        // Outside the text: before it is line 0 and the first character; after it is the
        // last line, with a column past the line's end.
        {"ab\ncd", -1, 0, 0, 2, -1, U'a'},
        {"ab\ncd", 9, 1, 3, 5, 6, 0},
        {"ab\ncd\n", 5, 1, 3, 5, 2, U'\n'},
        {"ab\ncd\n", 6, 2, 6, 6, 0, 0},
        {"\nx", 0, 0, 0, 0, 0, U'\n'},
        {"\nx", 1, 1, 1, 2, 0, U'x'},
        {"ab\r\ncd", 2, 0, 0, 3, 2, U'\r'},
        {"é\n日本", 3, 1, 2, 4, 1, U'本'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.offset);
        RopeText t = rope(c.text);
        EXPECT_EQ(pointLineAt(c.offset, t), c.line);
        EXPECT_EQ(startOfLineAt(c.offset, t), c.start);
        EXPECT_EQ(endOfLineAt(c.offset, t), c.end);
        EXPECT_EQ(lineLengthAt(c.offset, t), c.end - c.start);
        EXPECT_EQ(columnAt(c.offset, t), c.column);
        EXPECT_EQ(charAt(c.offset, t), c.at);
    }
}

TEST(BufferGeometry, BufferFormsReadThePoint) {
    Buffer b = buf("ab\nc|d");
    EXPECT_EQ(pointMax(b), 5);
    EXPECT_EQ(pointLine(b), 1);
    EXPECT_EQ(startOfLine(b), 3);
    EXPECT_EQ(endOfLine(b), 5);
    EXPECT_EQ(pointColumn(b), 1);
}

// Counting stops at the first character that is not a space, so two spaces and a tab give 2 and a
// leading tab gives 0.
TEST(BufferGeometry, IndentCountsLeadingSpacesOnly) {
    const std::pair<const char *, std::int64_t> cases[] = {
        {"x\n  \tz|", 2}, {"    \nx|", 0}, {"x\n|    ", 4}, {"|    \n", 4},
        {"x\n|", 0},      {"  |\r\nx", 2}, {"\t  |a", 0},   {"a\n   b|\n  c", 3},
    };
    for (const auto &[written, indent] : cases) {
        SCOPED_TRACE(written);
        EXPECT_EQ(lineIndent(buf(written)), indent);
    }
}

// The last line gets a newline even though the text has none there, and a carriage return before
// the newline is kept.
TEST(BufferGeometry, CurrentLineEndsWithExactlyOneNewline) {
    const std::pair<const char *, const char *> cases[] = {
        {"ab\nc|d", "cd\n"}, {"ab|\ncd", "ab\n"},    {"ab\ncd\n|", "\n"},
        {"|", "\n"},         {"a|b\r\nc", "ab\r\n"},
    };
    for (const auto &[written, line] : cases) {
        SCOPED_TRACE(written);
        EXPECT_EQ(currentLine(buf(written)).toUtf8(), line);
    }
}

} // namespace
} // namespace korvel
