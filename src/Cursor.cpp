// The line-zipper cursor's conversions, motions and edits. Each operation rebuilds only the
// current line and the heads of the two line lists; every other line is shared.
#include "src/Cursor.hpp"

#include <string>
#include <utility>
#include <vector>

namespace korvel::cursor {

// constinit forces compile-time initialisation, so static objects in other files can copy this
// cursor during start-up whatever the order of their own initialisation.
constinit const Cursor newCursor{};

namespace {

using Lines = List<PackedText>;

PackedText concat3(const PackedText &a, const PackedText &b, const PackedText &c) {
    return concatPacked({a, b, c});
}

} // namespace

// ---- conversions and predicates ----

Cursor textToCursor(const PackedText &text) {
    // The lines.front() below needs at least one line, so the empty text is answered before the
    // split.
    if (text.empty())
        return newCursor;
    std::vector<PackedText> lines = text.lines();
    Cursor r;
    r.cLineZipper.lzAt = lines.front();
    // Goes from the last line back to the second and stops before the first, which is already
    // lzAt. For "a\nb\nc" it pushes c, then b, leaving lzAfter as b, c.
    for (auto it = lines.rbegin(); it + 1 != lines.rend(); ++it)
        r.cLineZipper.lzAfter = r.cLineZipper.lzAfter.push(*it);
    return r;
}

List<PackedText> cursorToLines(const Cursor &c) {
    // Pushing the lines above nearest first puts them in text order in front.
    Lines r = c.cLineZipper.lzAfter.push(c.cLineZipper.lzAt);
    for (const PackedText &line : c.cLineZipper.lzBefore)
        r = r.push(line);
    return r;
}

// Every line gets a "\n", the last one too, so a cursor made from "ab" gives back "ab\n" and
// newCursor gives "\n".
PackedText cursorToText(const Cursor &c) {
    Lines lines = cursorToLines(c);
    std::size_t size = 0;
    // This first pass only sizes the buffer, one extra per line for its "\n", so the appends below
    // need no reallocation.
    for (const PackedText &line : lines)
        size += static_cast<std::size_t>(line.length()) + 1;
    std::u32string s;
    s.reserve(size);
    for (const PackedText &line : lines) {
        s.append(line.view());
        s.push_back(U'\n');
    }
    return PackedText(std::move(s));
}

Anchor cursorToAnchor(const Cursor &c) {
    std::int64_t len = c.cLineZipper.lzAt.length();
    // At position 7, column 2 of a 5-character line this gives (5, 7, 11): 7 - 2, then 7 + (5 - 2)
    // + 1, where the 1 steps over the line's "\n".
    return {c.cPosition - c.cColumn, c.cPosition, c.cPosition + (len - c.cColumn) + 1};
}

bool onPosition(std::int64_t offset, const Cursor &c) {
    return c.cPosition == offset;
}

bool onStartOfLine(const Cursor &c) {
    return c.cColumn == 0;
}

bool onEndOfLine(const Cursor &c) {
    return c.cColumn == c.cLineZipper.lzAt.length();
}

// ---- motions ----

namespace {

// The test is <= rather than ==, so a column below 0 on the first line also ends moveLeftWhile.
bool atStartOfText(const Cursor &c) {
    return c.cLineZipper.lzBefore.empty() && c.cColumn <= 0;
}

bool atEndOfText(const Cursor &c) {
    return c.cLineZipper.lzAfter.empty() && c.cColumn >= c.cLineZipper.lzAt.length();
}

// The line above becomes current at `column`; the old current line heads lzAfter.
Cursor stepUp(const Cursor &c, std::int64_t column, std::int64_t position) {
    const LineZipper &z = c.cLineZipper;
    Cursor r = c;
    // head() needs a line above, which both callers check first. z refers to the untouched
    // argument, so all three parts are taken from the old zipper.
    r.cLineZipper = {z.lzBefore.tail(), z.lzBefore.head(), z.lzAfter.push(z.lzAt)};
    r.cLine = c.cLine - 1;
    r.cColumn = column;
    r.cPosition = position;
    return r;
}

// The line below becomes current at column 0.
Cursor stepDown(const Cursor &c) {
    const LineZipper &z = c.cLineZipper;
    Cursor r = c;
    r.cLineZipper = {z.lzBefore.push(z.lzAt), z.lzAfter.head(), z.lzAfter.tail()};
    r.cLine = c.cLine + 1;
    r.cColumn = 0;
    // Skips the rest of the line and its "\n": from position 7, column 2 of a 5-character line, 7
    // + 3 + 1 = 11.
    r.cPosition = c.cPosition + (z.lzAt.length() - c.cColumn) + 1;
    return r;
}

} // namespace

Cursor moveUp(const Cursor &c) {
    const Lines &before = c.cLineZipper.lzBefore;
    if (before.empty())
        return c;
    // Minus the column gives the start of this line; minus the upper line's length and its "\n"
    // gives the start of that one. At position 7, column 1, below a 5-character line: 7 - 1 - 5 -
    // 1 = 0.
    return stepUp(c, 0, c.cPosition - c.cColumn - before.head().length() - 1);
}

Cursor moveDown(const Cursor &c) {
    if (c.cLineZipper.lzAfter.empty())
        return c;
    return stepDown(c);
}

Cursor moveLeft(const Cursor &c) {
    Cursor r = c;
    if (c.cColumn > 0) {
        r.cColumn = c.cColumn - 1;
        r.cPosition = c.cPosition - 1;
        return r;
    }
    const Lines &before = c.cLineZipper.lzBefore;
    if (before.empty()) {
        r.cColumn = 0;
        r.cPosition = 0;
        return r;
    }
    // Only the "\n" between the lines is crossed, so the position drops by one while the column
    // jumps to the end of the line above.
    return stepUp(c, before.head().length(), c.cPosition - 1);
}

Cursor moveRight(const Cursor &c) {
    if (c.cColumn < c.cLineZipper.lzAt.length()) {
        Cursor r = c;
        r.cColumn = c.cColumn + 1;
        r.cPosition = c.cPosition + 1;
        return r;
    }
    if (c.cLineZipper.lzAfter.empty())
        return c;
    return stepDown(c);
}

Cursor moveLeftWhile(const CursorPredicate &pred, const Cursor &c) {
    Cursor r = c;
    // The predicate sees the starting cursor first, so the result may be c itself. The bounds test
    // ends the loop where moveLeft can make no more progress.
    while (pred(r) && !atStartOfText(r))
        r = moveLeft(r);
    return r;
}

Cursor moveRightWhile(const CursorPredicate &pred, const Cursor &c) {
    Cursor r = c;
    while (pred(r) && !atEndOfText(r))
        r = moveRight(r);
    return r;
}

Cursor moveStartOfLine(const Cursor &c) {
    // The predicate fails at column 0 before moveLeft could step to the line above, so the walk
    // stays on this line.
    return moveLeftWhile([](const Cursor &x) { return !onStartOfLine(x); }, c);
}

Cursor moveEndOfLine(const Cursor &c) {
    return moveRightWhile([](const Cursor &x) { return !onEndOfLine(x); }, c);
}

Cursor moveStartOfText(const Cursor &c) {
    Cursor r = c;
    r.cLine = 0;
    r.cColumn = 0;
    r.cPosition = 0;
    const LineZipper &z = c.cLineZipper;
    if (z.lzBefore.empty())
        return r;
    // Walking the lines above nearest first and pushing each onto lzAfter leaves them in
    // text order; the last one reached is the text's first line.
    Lines after = z.lzAfter.push(z.lzAt);
    Lines rest = z.lzBefore;
    // Stops with one line left in rest, which must not be pushed because it becomes lzAt. With b,
    // a above c and d below, after ends as b, c, d and a is current.
    while (!rest.tail().empty()) {
        after = after.push(rest.head());
        rest = rest.tail();
    }
    r.cLineZipper = {Lines(), rest.head(), std::move(after)};
    return r;
}

Cursor moveEndOfText(const Cursor &c) {
    // The length of the cursor's text, counted without building it.
    std::int64_t length = 0;
    for (const PackedText &line : cursorToLines(c))
        length += line.length() + 1;
    // The last position is before the final "\n", hence the minus 1: lines "ab" and "c" count 3 +
    // 2 = 5, and the end of "c" is position 4.
    return gotoPosition(length - 1, c);
}

// Steps one character or "\n" at a time, so the != test cannot jump over the target. Offsets
// outside the text stop at its nearest end, and an offset equal to the position returns the cursor
// as it is.
Cursor gotoPosition(std::int64_t offset, const Cursor &c) {
    auto notThere = [offset](const Cursor &x) { return x.cPosition != offset; };
    if (offset > c.cPosition)
        return moveRightWhile(notThere, c);
    return moveLeftWhile(notThere, c);
}

// ---- edits ----

Cursor insertText(const PackedText &text, const Cursor &c) {
    // Inserting nothing also leaves cLastInsertedText as it was.
    if (text.empty())
        return c;
    const std::vector<PackedText> lines = text.lines();
    const auto n = static_cast<std::int64_t>(lines.size());
    const std::int64_t k = text.length();
    // A final "\n" adds no entry to lines, so "x" and "x\n" both give n = 1 and only this flag
    // tells them apart.
    const bool endsWithNewline = text.last() == U'\n';
    const LineZipper &z = c.cLineZipper;
    const PackedText left = z.lzAt.take(c.cColumn);
    const PackedText right = z.lzAt.drop(c.cColumn);

    Cursor r = c;
    r.cLastInsertedText = text;
    r.cPosition = c.cPosition + k;
    if (n == 1 && !endsWithNewline) {
        r.cLineZipper.lzAt = concat3(left, text, right);
        r.cColumn = c.cColumn + k;
        return r;
    }
    // The first inserted line closes the left part; every inserted line but a last one
    // without its "\n" goes above, nearest first.
    Lines before = z.lzBefore.push(left.append(lines.front()));
    // Counts the lines that end up above the cursor. Inserting "x\ny" into "ab|cd" gives 1: "abx"
    // goes above and "ycd" is current at column 1. With "x\ny\n" it is 2, and "cd" is current at
    // column 0.
    const std::int64_t above = endsWithNewline ? n : n - 1;
    for (std::int64_t i = 1; i < above; ++i)
        before = before.push(lines[static_cast<std::size_t>(i)]);
    r.cLineZipper.lzBefore = std::move(before);
    r.cLine = c.cLine + above;
    if (endsWithNewline) {
        r.cLineZipper.lzAt = right;
        r.cColumn = 0;
    } else {
        const PackedText &lastLine = lines.back();
        r.cLineZipper.lzAt = lastLine.append(right);
        r.cColumn = lastLine.length();
    }
    return r;
}

Cursor backspace(const Cursor &c) {
    const LineZipper &z = c.cLineZipper;
    Cursor r = c;
    if (c.cColumn != 0) {
        // Leaves out the character before the cursor: "abc" at column 2 becomes "a" + "c", at
        // column 1.
        r.cLineZipper.lzAt = z.lzAt.take(c.cColumn - 1).append(z.lzAt.drop(c.cColumn));
        r.cColumn = c.cColumn - 1;
        r.cPosition = c.cPosition - 1;
        return r;
    }
    if (z.lzBefore.empty())
        return c;
    const PackedText &above = z.lzBefore.head();
    r.cLineZipper.lzBefore = z.lzBefore.tail();
    // At column 0 the "\n" before the cursor goes, joining the two lines with the cursor at the
    // seam.
    r.cLineZipper.lzAt = above.append(z.lzAt);
    r.cLine = c.cLine - 1;
    r.cColumn = above.length();
    r.cPosition = c.cPosition - 1;
    return r;
}

Cursor delete_(const Cursor &c) {
    const LineZipper &z = c.cLineZipper;
    Cursor r = c;
    // At a line's end the character to delete is its "\n", so the next line is pulled up. Line,
    // column and position stay, since nothing before the cursor changes.
    if (!z.lzAfter.empty() && c.cColumn == z.lzAt.length()) {
        r.cLineZipper.lzAt = z.lzAt.append(z.lzAfter.head());
        r.cLineZipper.lzAfter = z.lzAfter.tail();
        r.cLastDeletedText = PackedText::fromChar(U'\n');
        return r;
    }
    // On the last line's end this removes nothing and records the empty text. Both halves
    // clamp on their own, so a negative column keeps the whole line.
    r.cLineZipper.lzAt = z.lzAt.take(c.cColumn).append(z.lzAt.drop(c.cColumn + 1));
    // Reads the old line through z, as r already holds the shortened one: "abc" at column 1 leaves
    // "ac" and records "b".
    r.cLastDeletedText = z.lzAt.drop(c.cColumn).take(1);
    return r;
}

// The line below moves up into the gap, so cLine stays. On the last line an empty line remains,
// even when there are lines above.
Cursor deleteLine(const Cursor &c) {
    const LineZipper &z = c.cLineZipper;
    Cursor r = c;
    if (z.lzAfter.empty()) {
        r.cLineZipper.lzAt = PackedText();
    } else {
        r.cLineZipper.lzAt = z.lzAfter.head();
        r.cLineZipper.lzAfter = z.lzAfter.tail();
    }
    // The "\n" is recorded even for the last line.
    r.cLastDeletedText = z.lzAt.snoc(U'\n');
    r.cColumn = 0;
    r.cPosition = c.cPosition - c.cColumn;
    return r;
}

Cursor deleteStartOfLine(const Cursor &c) {
    const PackedText &line = c.cLineZipper.lzAt;
    Cursor r = c;
    // line refers to c, so this assignment does not disturb the take() that follows. At column 0
    // the line stays whole and the empty text is recorded.
    r.cLineZipper.lzAt = line.drop(c.cColumn);
    r.cLastDeletedText = line.take(c.cColumn);
    r.cColumn = 0;
    r.cPosition = c.cPosition - c.cColumn;
    return r;
}

// Only text after the cursor goes, so no counter changes. At the line's end the next line is not
// joined, unlike in delete_, and the empty text is recorded.
Cursor deleteEndOfLine(const Cursor &c) {
    const PackedText &line = c.cLineZipper.lzAt;
    Cursor r = c;
    r.cLineZipper.lzAt = line.take(c.cColumn);
    r.cLastDeletedText = line.drop(c.cColumn);
    return r;
}

} // namespace korvel::cursor
