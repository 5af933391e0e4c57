// The two editing primitives, their undoable forms, and the cleanup of blanks.
#include "src/Buffer.hpp"

#include <algorithm>

namespace korvel {

bool isWhitespaceChar(char32_t c) {
    return std::find(whitespaceChars.begin(), whitespaceChars.end(), c) != whitespaceChars.end();
}

Buffer insertText(const RopeText &s, const Buffer &b) {
    auto [before, after] = splitRopeAt(b.point, b.text);
    Buffer r = b;
    r.text = ropeAppend(ropeAppend(before, s), after);
    r.point = b.point + ropeLength(s);
    r.goalColumn = columnAt(r.point, r.text);
    r.lastInsertedText = s;
    r.lastChange = Range{b.point, r.point};
    // The mark travels with the text after the insertion point.
    if (b.mark >= b.point)
        r.mark = b.mark + ropeLength(s);
    return r;
}

Buffer deleteText(std::int64_t count, const Buffer &b) {
    auto [before, after] = splitRopeAt(b.point, b.text);
    auto [removed, rest] = splitRopeAt(count, after);
    Buffer r = b;
    r.text = ropeAppend(before, rest);
    r.goalColumn = columnAt(r.point, r.text);
    r.lastDeletedText = removed;
    r.lastChange = Range{b.point, b.point};
    // Shifting by what was really removed equals shifting by count for every count of zero
    // or more, and keeps a negative count from pushing the mark forward.
    if (b.mark >= b.point)
        r.mark = std::max(b.point, b.mark - ropeLength(removed));
    return r;
}

Buffer insertTextUndoable(const RopeText &s, const Buffer &b) {
    return commitUndoGroup(recordEdit(EditType::Insert, insertText(s, b)));
}

Buffer deleteTextUndoable(std::int64_t count, const Buffer &b) {
    return commitUndoGroup(recordEdit(EditType::Delete, deleteText(count, b)));
}

Buffer cleanupWhitespace(const Buffer &b) {
    std::int64_t blanksBefore = 0;
    for (RopeText::Iter it(b.text, b.point); it.hasPrev() && isWhitespaceChar(it.prev());)
        ++blanksBefore;
    std::int64_t blanksAfter = 0;
    for (RopeText::Iter it(b.text, b.point); it.hasNext() && isWhitespaceChar(it.next());)
        ++blanksAfter;
    Buffer start = b;
    start.point = b.point - blanksBefore;
    return deleteTextUndoable(std::max<std::int64_t>(0, blanksBefore + blanksAfter - 1), start);
}

} // namespace korvel
