// Undo groups, the replay of recorded edits, undo and redo, and two small setters.
#include "src/Buffer.hpp"

namespace korvel {

Buffer setMark(const Buffer &b) {
    Buffer r = b;
    r.mark = b.point;
    return r;
}

Buffer clearSelectionRanges(const Buffer &b) {
    Buffer r = b;
    r.selectionRanges = {};
    return r;
}

Buffer beginUndoGroup(const Buffer &b) {
    Buffer r = b;
    r.undoGroupOpen = true;
    return r;
}

// Must follow insertText or deleteText directly, as the position and the text are read from what
// that call left in the buffer. Inserting "abc" at 5 records point 8; deleting at 5 records point
// 5.
Buffer recordEdit(EditType kind, const Buffer &b) {
    Buffer r = b;
    const RopeText &text = kind == EditType::Insert ? b.lastInsertedText : b.lastDeletedText;
    r.undoGroup = b.undoGroup.push(Edit{b.point, kind, text});
    return r;
}

Buffer pushUndoGroup(const Buffer &b) {
    Buffer r = b;
    r.undoStack = b.undoStack.push(b.undoGroup);
    // A new edit changes the text that the undone groups were recorded against, so their positions
    // no longer apply.
    r.redoStack = {};
    return r;
}

Buffer endUndoGroup(const Buffer &b) {
    // An empty group is not pushed, so closing one leaves the redo stack intact as well.
    Buffer r = b.undoGroup.empty() ? b : pushUndoGroup(b);
    r.undoGroup = {};
    r.undoGroupOpen = false;
    return r;
}

Buffer commitUndoGroup(const Buffer &b) {
    // While a group is open the edits pile up in undoGroup, and a later endUndoGroup turns them
    // into one undo step.
    return b.undoGroupOpen ? b : endUndoGroup(b);
}

namespace {

Buffer undoOne(const Edit &e, const Buffer &b) {
    if (e.editType == EditType::Insert) {
        std::int64_t length = ropeLength(e.editText);
        // An insertion of 3 characters recorded at 8 began at 5, so the point goes there before
        // the deletion.
        return deleteText(length, gotoPosition(e.editPoint - length, b));
    }
    // insertText leaves the point after the restored text; the outer call takes it back to where
    // the deletion happened.
    return gotoPosition(e.editPoint, insertText(e.editText, gotoPosition(e.editPoint, b)));
}

Buffer redoOne(const Edit &e, const Buffer &b) {
    std::int64_t length = ropeLength(e.editText);
    if (e.editType == EditType::Insert)
        return insertText(e.editText, gotoPosition(e.editPoint - length, b));
    return deleteText(length, gotoPosition(e.editPoint, b));
}

} // namespace

// Relies on the newest edit coming first: each recorded position fits only the text as it stood
// right after that edit, so later edits must be taken back before earlier ones.
Buffer go(const EditGroup &edits, const Buffer &b) {
    Buffer r = b;
    for (const Edit &e : edits)
        r = undoOne(e, r);
    return r;
}

Buffer undo(const Buffer &b) {
    if (b.undoStack.empty())
        return b;
    const EditGroup &group = b.undoStack.head();
    // The replay uses the plain primitives, which record nothing, so both stacks can be set from b
    // afterwards.
    Buffer r = go(group, b);
    r.undoStack = b.undoStack.tail();
    r.redoStack = b.redoStack.push(group);
    return r;
}

Buffer redo(const Buffer &b) {
    if (b.redoStack.empty())
        return b;
    const EditGroup &group = b.redoStack.head();
    Buffer r = b;
    // Groups keep their newest edit first; redo replays them in the order they were made.
    for (const Edit &e : group.reversed())
        r = redoOne(e, r);
    r.redoStack = b.redoStack.tail();
    r.undoStack = b.undoStack.push(group);
    return r;
}

} // namespace korvel
