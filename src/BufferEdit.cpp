// The two editing primitives, their undoable forms, and the cleanup of blanks.
#include "src/Buffer.hpp"

#include <algorithm>
#include <utility>

namespace korvel {

bool isWhitespaceChar(char32_t c) {
    return std::find(whitespaceChars.begin(), whitespaceChars.end(), c) != whitespaceChars.end();
}

Buffer insertTextAt(std::int64_t at, const RopeText &s, Buffer b) {
    auto [before, after] = splitRopeAt(at, b.text);
    b.text = ropeAppend(ropeAppend(before, s), after);
    b.point = at + ropeLength(s);
    b.lastInsertedText = s;
    b.lastChange = Range{at, b.point};
    // The mark travels with the text after the insertion point.
    if (b.mark >= at)
        b.mark += ropeLength(s);
    return b;
}

Buffer deleteTextAt(std::int64_t at, std::int64_t count, Buffer b) {
    auto [before, after] = splitRopeAt(at, b.text);
    auto [removed, rest] = splitRopeAt(count, after);
    b.text = ropeAppend(before, rest);
    b.point = at;
    b.lastChange = Range{at, at};
    // Shifting by what was really removed equals shifting by count for every count of zero
    // or more, and keeps a negative count from pushing the mark forward.
    if (b.mark >= at)
        b.mark = std::max(at, b.mark - ropeLength(removed));
    b.lastDeletedText = std::move(removed);
    return b;
}

Buffer insertText(const RopeText &s, const Buffer &b) {
    Buffer r = insertTextAt(b.point, s, b);
    r.goalColumn = columnAt(r.point, r.text);
    return r;
}

Buffer deleteText(std::int64_t count, const Buffer &b) {
    Buffer r = deleteTextAt(b.point, count, b);
    r.goalColumn = columnAt(r.point, r.text);
    return r;
}

Buffer insertTextUndoable(const RopeText &s, const Buffer &b) {
    return commitUndoGroup(recordEdit(EditType::Insert, insertText(s, b)));
}

Buffer deleteTextUndoable(std::int64_t count, const Buffer &b) {
    return commitUndoGroup(recordEdit(EditType::Delete, deleteText(count, b)));
}

Buffer cleanupWhitespace(const Buffer &b) {
    const std::int64_t blanksBefore = RopeText::Iter(b.text, b.point).skipBackward(isWhitespaceChar);
    const std::int64_t blanksAfter = RopeText::Iter(b.text, b.point).skipForward(isWhitespaceChar);
    Buffer start = b;
    start.point = b.point - blanksBefore;
    return deleteTextUndoable(std::max<std::int64_t>(0, blanksBefore + blanksAfter - 1), start);
}

} // namespace korvel
