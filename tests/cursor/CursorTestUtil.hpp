// A small notation for cursors in tests: the lines joined by "\n", with "|" where the
// cursor stands ("ab\nc|d" is the second line of two, at column 1).
#pragma once

#include "platform/text/Utf8.hpp"
#include "src/Cursor.hpp"
#include "tests/text/ListTestUtil.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace korvel::cursor {

inline PackedText pt(const std::string &utf8) {
    return PackedText(utf8Decode(utf8));
}

// A cursor that keeps the invariants, with the given last texts.
inline Cursor cur(const std::string &notation, const std::string &inserted = "",
                  const std::string &deleted = "") {
    std::vector<std::string> lines(1);
    std::size_t current = 0;
    std::int64_t column = -1;
    for (char ch : notation) {
        if (ch == '\n') {
            lines.emplace_back();
        } else if (ch == '|') {
            current = lines.size() - 1;
            column = pt(lines.back()).length();
        } else {
            lines.back().push_back(ch);
        }
    }
    Cursor c;
    c.cLastInsertedText = pt(inserted);
    c.cLastDeletedText = pt(deleted);
    for (std::size_t i = 0; i < current; ++i) {
        PackedText line = pt(lines[i]);
        c.cLineZipper.lzBefore = c.cLineZipper.lzBefore.push(line);
        c.cPosition += line.length() + 1;
    }
    c.cLineZipper.lzAt = pt(lines[current]);
    std::vector<PackedText> after;
    for (std::size_t i = current + 1; i < lines.size(); ++i)
        after.push_back(pt(lines[i]));
    c.cLineZipper.lzAfter = test::listOf(after);
    c.cLine = static_cast<std::int64_t>(current);
    c.cColumn = column < 0 ? 0 : column;
    c.cPosition += c.cColumn;
    return c;
}

inline std::string quoted(const PackedText &t) {
    std::string s;
    for (char ch : t.toUtf8())
        s += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return '"' + s + '"';
}

// gtest prints cursors through this on a failed comparison.
inline void PrintTo(const Cursor &c, std::ostream *os) {
    *os << "{L=" << c.cLine << " C=" << c.cColumn << " P=" << c.cPosition
        << " ins=" << quoted(c.cLastInsertedText) << " del=" << quoted(c.cLastDeletedText)
        << " before=[";
    for (const PackedText &l : c.cLineZipper.lzBefore)
        *os << quoted(l) << ' ';
    *os << "] at=" << quoted(c.cLineZipper.lzAt) << " after=[";
    for (const PackedText &l : c.cLineZipper.lzAfter)
        *os << quoted(l) << ' ';
    *os << "]}";
}

} // namespace korvel::cursor
