// Seeded random walks: every motion and edit is replayed on a plain string with an offset,
// and the cursor must stay equal to that model and keep its invariants.
#include "tests/cursor/CursorTestUtil.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace korvel::cursor {
namespace {

// One character in four is a line break on average, so even short texts have several lines, and
// 'a' and 'b' are what the two conditional moves stop at.
const char32_t kAlphabet[] = {U'a', U'b', U'\n', U'\U0001F600'};

// The reference the cursor is compared with. The offset stays between 0 and size() - 1, so it
// never passes the final line break, and no edit in step() removes that break.
struct Model {
    std::u32string text; // always ends with "\n"
    std::int64_t offset = 0;
    std::u32string inserted;
    std::u32string deleted;

    [[nodiscard]] std::int64_t size() const { return static_cast<std::int64_t>(text.size()); }
    [[nodiscard]] char32_t at(std::int64_t i) const { return text[static_cast<std::size_t>(i)]; }
    // Looks at the character before p, so a p standing on a line break still belongs to the line
    // which that break ends: in "ab\ncd\n", 2 gives 0 and 4 gives 3.
    [[nodiscard]] std::int64_t lineStart(std::int64_t p) const {
        while (p > 0 && at(p - 1) != U'\n')
            --p;
        return p;
    }
    // Needs no bounds check as long as p is inside the text, because the final line break stops
    // the loop.
    [[nodiscard]] std::int64_t lineEnd(std::int64_t p) const {
        while (at(p) != U'\n')
            ++p;
        return p;
    }
    void erase(std::int64_t from, std::int64_t count) {
        text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    }
    [[nodiscard]] std::u32string sub(std::int64_t from, std::int64_t count) const {
        return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    }
};

std::u32string randomText(std::mt19937_64 &rng, int maxLength) {
    std::u32string s(std::uniform_int_distribution<std::size_t>(0, static_cast<std::size_t>(maxLength))(rng), U'a');
    for (char32_t &ch : s)
        ch = kAlphabet[rng() % 4];
    return s;
}

// The character the cursor stands on, "\n" at the end of a line.
char32_t under(const Cursor &c) {
    const PackedText &line = c.cLineZipper.lzAt;
    return c.cColumn < line.length() ? line[c.cColumn] : U'\n';
}

void expectInvariants(const Cursor &c) {
    const LineZipper &z = c.cLineZipper;
    EXPECT_EQ(c.cLine, static_cast<std::int64_t>(z.lzBefore.size()));
    EXPECT_GE(c.cColumn, 0);
    EXPECT_LE(c.cColumn, z.lzAt.length());
    // The position is the column plus the length of each line above, with one more for its break:
    // on the second line of "ab\ncd" at column 1 it is 1 + 3 = 4.
    std::int64_t position = c.cColumn;
    for (const PackedText &line : z.lzBefore)
        position += line.length() + 1;
    EXPECT_EQ(c.cPosition, position);
    for (const PackedText &line : cursorToLines(c))
        EXPECT_EQ(line.view().find(U'\n'), std::u32string_view::npos);
}

// Applies operation `op` to both; returns its name for the trace.
const char *step(int op, std::mt19937_64 &rng, Cursor &c, Model &m) {
    // These are taken before the operation, so the cases below compute from the old text even
    // after they have begun to change the model.
    const std::int64_t p = m.offset;
    const std::int64_t start = m.lineStart(p);
    const std::int64_t end = m.lineEnd(p);
    const std::int64_t last = m.size() - 1; // end of the last line
    switch (op) {
    // Moving up goes to the start of the line above and does not keep the column. start - 1 is the
    // break that ends that line: in "ab\ncd\n" from 4, start is 3 and the new offset is
    // lineStart(2) = 0. Moving down likewise lands at a line's start.
    case 0:
        c = moveUp(c);
        if (start > 0)
            m.offset = m.lineStart(start - 1);
        return "moveUp";
    case 1:
        c = moveDown(c);
        if (end < last)
            m.offset = end + 1;
        return "moveDown";
    case 2:
        c = moveLeft(c);
        m.offset = std::max<std::int64_t>(0, p - 1);
        return "moveLeft";
    case 3:
        c = moveRight(c);
        m.offset = std::min(last, p + 1);
        return "moveRight";
    case 4:
        c = moveStartOfLine(c);
        m.offset = start;
        return "moveStartOfLine";
    case 5:
        c = moveEndOfLine(c);
        m.offset = end;
        return "moveEndOfLine";
    case 6:
        c = moveStartOfText(c);
        m.offset = 0;
        return "moveStartOfText";
    case 7:
        c = moveEndOfText(c);
        m.offset = last;
        return "moveEndOfText";
    case 8: {
        // Targets reach past both ends of the text, and the cursor has to clamp them to 0 and to
        // the end of the last line.
        auto target = std::uniform_int_distribution<std::int64_t>(-2, m.size() + 2)(rng);
        c = gotoPosition(target, c);
        m.offset = std::clamp<std::int64_t>(target, 0, last);
        return "gotoPosition";
    }
    case 9: {
        std::u32string t = randomText(rng, 5);
        c = insertText(PackedText(t), c);
        m.text.insert(static_cast<std::size_t>(p), t);
        m.offset = p + static_cast<std::int64_t>(t.size());
        // An empty insertion must leave the earlier record standing, whereas the deletions below
        // overwrite theirs even with an empty text.
        if (!t.empty())
            m.inserted = t;
        return "insertText";
    }
    case 10:
        c = backspace(c);
        if (p > 0) {
            m.erase(p - 1, 1);
            m.offset = p - 1;
        }
        return "backspace";
    case 11:
        c = delete_(c);
        m.deleted = p < last ? m.sub(p, 1) : U"";
        if (p < last)
            m.erase(p, 1);
        return "delete_";
    case 12: {
        // The last line keeps its line break; the recorded text has one all the same.
        const std::int64_t count = end < last ? end + 1 - start : end - start;
        // In "ab\ncd\n" the first line loses 3 characters and leaves "cd\n". The last one loses
        // just 2 and leaves "ab\n\n", yet is recorded as "cd\n".
        m.deleted = m.sub(start, end - start) + U"\n";
        m.erase(start, count);
        m.offset = start;
        c = deleteLine(c);
        return "deleteLine";
    }
    case 13:
        c = deleteStartOfLine(c);
        m.deleted = m.sub(start, p - start);
        m.erase(start, p - start);
        m.offset = start;
        return "deleteStartOfLine";
    case 14:
        c = deleteEndOfLine(c);
        m.deleted = m.sub(p, end - p);
        m.erase(p, end - p);
        return "deleteEndOfLine";
    case 15: {
        // The predicate is asked before each step, so a cursor already on 'b' stays there, and
        // without a 'b' ahead the move ends at the end of the text.
        c = moveRightWhile([](const Cursor &x) { return under(x) != U'b'; }, c);
        std::int64_t q = p;
        while (q < last && m.at(q) != U'b')
            ++q;
        m.offset = q;
        return "moveRightWhile";
    }
    default: {
        c = moveLeftWhile([](const Cursor &x) { return under(x) != U'a'; }, c);
        std::int64_t q = p;
        while (q > 0 && m.at(q) != U'a')
            --q;
        m.offset = q;
        return "moveLeftWhile";
    }
    }
}

TEST(CursorProperty, RandomWalksMatchAPlainStringModel) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        std::mt19937_64 rng(seed);
        std::u32string initial = randomText(rng, 12);
        Model m;
        // A missing final break is added, so "ab" and "ab\n" start from the same model, and an
        // empty text becomes a single empty line.
        m.text = initial;
        if (m.text.empty() || m.text.back() != U'\n')
            m.text.push_back(U'\n');
        Cursor c = textToCursor(PackedText(initial));
        for (int i = 0; i < 150; ++i) {
            const char *name = step(static_cast<int>(rng() % 17), rng, c, m);
            // The trace is set after the step because the operation's name is known only then.
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << i << " " << name);
            expectInvariants(c);
            // A mismatch here ends the whole test, since later steps would compare a cursor and a
            // model that have already parted.
            ASSERT_EQ(cursorToText(c).toU32(), m.text);
            ASSERT_EQ(c.cPosition, m.offset);
            // Both records are compared after every operation, so a motion that disturbed them
            // would fail as well.
            ASSERT_EQ(c.cLastInsertedText.toU32(), m.inserted);
            ASSERT_EQ(c.cLastDeletedText.toU32(), m.deleted);
        }
    }
}

} // namespace
} // namespace korvel::cursor
