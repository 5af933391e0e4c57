// Undo groups, the replay of recorded edits, undo and redo, and two small setters.
#include "src/Buffer.hpp"

#include <algorithm>
#include <utility>
#include <vector>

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

// A recorded edit as the primitive that replays it: take `length` characters out at `at`, or
// put `text` in at `at`.
struct Step {
    EditType kind;
    std::int64_t at;
    const RopeText *text;
    std::int64_t length;
};

// Undo takes an insertion out from where it began and puts a deletion's text back.
Step undoStep(const Edit &e) {
    std::int64_t n = ropeLength(e.editText);
    if (e.editType == EditType::Insert)
        return {EditType::Delete, e.editPoint - n, &e.editText, n};
    return {EditType::Insert, e.editPoint, &e.editText, n};
}

Step redoStep(const Edit &e) {
    std::int64_t n = ropeLength(e.editText);
    if (e.editType == EditType::Insert)
        return {EditType::Insert, e.editPoint - n, &e.editText, n};
    return {EditType::Delete, e.editPoint, &e.editText, n};
}

// Applies steps as gotoPosition and the primitives would one after the other, but splices the
// rope once per run of steps that grow one range, each step inside the text as it then is:
// - removals, each taking out the characters just before or just after where the run has
//   taken text out: together one removal of a range of the text as it was before the run.
//   The mark rule composes (inside the range it lands on its start, after it it moves back
//   by its length), the point ends at the range's start, and the last step's removed text
//   is the range's first or last characters;
// - insertions, each at the start or the end of what the run has put in: together one
//   insertion of the joined texts where the run began, which moves a mark at or after that
//   place by every text and one before it by none.
// The last step alone gives the point and the last-change fields. The goal column, which
// every step sets from the point, is set once, at the end.
class Replay {
public:
    // After a replayed insertion the point stands before the text (undo) or after it (redo).
    Replay(const Buffer &b, bool pointAfterInsertion)
        : r_(b), pointAfterInsertion_(pointAfterInsertion) {}

    void add(const Step &s) {
        replayed_ = true;
        if (!extendRun(s)) {
            flush();
            if (!startRun(s))
                applyAlone(s);
        }
        last_ = s;
    }

    Buffer finish() && {
        flush();
        if (replayed_)
            r_.goalColumn = columnAt(r_.point, r_.text);
        return std::move(r_);
    }

private:
    enum class Run { None, Removal, Insertion };

    bool extendRun(const Step &s) {
        if (run_ == Run::Removal && s.kind == EditType::Delete) {
            if (s.at + s.length == from_ && s.at >= 0) {
                from_ = s.at;
                lastAtStart_ = true;
                return true;
            }
            if (s.at == from_ && to_ + s.length <= r_.text.length()) {
                to_ += s.length;
                lastAtStart_ = false;
                return true;
            }
        } else if (run_ == Run::Insertion && s.kind == EditType::Insert) {
            if (s.at == from_ || s.at == to_) {
                (s.at == from_ ? front_ : back_).push_back(*s.text);
                to_ += s.length;
                return true;
            }
        }
        return false;
    }

    bool startRun(const Step &s) {
        std::int64_t length = r_.text.length();
        bool removal = s.kind == EditType::Delete;
        if (s.at < 0 || s.at + (removal ? s.length : 0) > length)
            return false;
        run_ = removal ? Run::Removal : Run::Insertion;
        from_ = s.at;
        to_ = s.at + s.length;
        lastAtStart_ = true;
        if (!removal)
            back_.push_back(*s.text);
        return true;
    }

    // A step that reaches outside the text, clamped as gotoPosition and deleteText clamp.
    void applyAlone(const Step &s) {
        std::int64_t at = std::clamp<std::int64_t>(s.at, 0, r_.text.length());
        if (s.kind == EditType::Delete) {
            r_ = deleteTextAt(at, s.length, std::move(r_));
            return;
        }
        r_ = insertTextAt(at, *s.text, std::move(r_));
        if (!pointAfterInsertion_)
            r_.point = std::clamp<std::int64_t>(s.at, 0, r_.text.length());
    }

    void flush() {
        if (run_ == Run::Removal) {
            r_ = deleteTextAt(from_, to_ - from_, std::move(r_));
            // The last step took out its own piece at one end of the run's range.
            const RopeText &removed = r_.lastDeletedText;
            r_.lastDeletedText = lastAtStart_
                                     ? ropeTake(last_.length, removed)
                                     : ropeDrop(ropeLength(removed) - last_.length, removed);
        } else if (run_ == Run::Insertion) {
            // Each text put in at the start went in before the ones put in there earlier.
            back_.insert(back_.begin(), front_.rbegin(), front_.rend());
            r_ = insertTextAt(from_, ropeConcat(back_), std::move(r_));
            r_.point = last_.at + (pointAfterInsertion_ ? last_.length : 0);
            r_.lastInsertedText = *last_.text;
            r_.lastChange = Range{last_.at, last_.at + last_.length};
            front_.clear();
            back_.clear();
        }
        run_ = Run::None;
    }

    Buffer r_;
    bool pointAfterInsertion_;
    bool replayed_ = false;
    Run run_ = Run::None;
    // A run leaves r_ as it was before the run until it is flushed. A removal takes out
    // [from_, to_) of r_.text; an insertion puts its texts in at from_, and they end at to_.
    std::int64_t from_ = 0;
    std::int64_t to_ = 0;
    std::vector<RopeText> front_; // an insertion's texts put in at its start, newest last
    std::vector<RopeText> back_;  // and those put in at its end
    bool lastAtStart_ = true;     // a removal's last step took out the range's first part
    Step last_{};
};

} // namespace

Buffer go(const EditGroup &edits, const Buffer &b) {
    Replay replay(b, false);
    for (const Edit &e : edits)
        replay.add(undoStep(e));
    return std::move(replay).finish();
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
    // Groups keep their newest edit first; redo replays them in the order they were made.
    std::vector<const Edit *> made;
    for (const Edit &e : group)
        made.push_back(&e);
    Replay replay(b, true);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        replay.add(redoStep(**it));
    Buffer r = std::move(replay).finish();
    r.redoStack = b.redoStack.tail();
    r.undoStack = b.undoStack.push(group);
    return r;
}

} // namespace korvel
