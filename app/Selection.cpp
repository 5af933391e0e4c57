// The selection (from its anchor to the point) and the clipboard commands: copy, cut,
// paste, change and surround.
#include "app/Commands.hpp"

#include <algorithm>

namespace korvel {

namespace {

using Anchor = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

// Keeps the edges of the anchor's line beside the point, so selectionRange can take whole lines
// without looking that line up again. In "ab\ncde\n" with the point at 4 this gives {3, 4, 6}.
[[nodiscard]] Anchor anchorAtPoint(const Buffer &b) {
    return {startOfLine(b), b.point, endOfLine(b)};
}

// The first selected position and how many characters are selected: a line-wise
// selection takes the newline of its last line too.
struct Extent {
    std::int64_t start = 0;
    std::int64_t count = 0;
};

// For "ab\ncde\n" with the anchor {0, 1, 2} and the point at 4, char-wise gives start 1 and count
// 3; line-wise gives start 0 and count 7, both newlines included.
[[nodiscard]] Extent selectionExtent(const SelectionState &sel, const Buffer &b) {
    auto [start, end] = selectionRange(sel.sMode, sel.sAnchor, b);
    std::int64_t count = end - start + (sel.sMode == SelectionMode::LineWise ? 1 : 0);
    return {start, count};
}

// Selection and mode are dropped together. The highlight is stored in the buffer and stays, so
// callers run clearSelectionRanges themselves.
[[nodiscard]] EditorState endSelection(EditorState s) {
    s.esSelection.reset();
    s._esMode = EditorMode::Command;
    return s;
}

// insertTextUndoable takes no position and works at the point, so the point has to move to the
// offset first.
[[nodiscard]] Buffer insertUndoableAt(std::int64_t offset, const RopeText &t, const Buffer &b) {
    Buffer at = showPoint(gotoPosition(offset, b));
    return showPoint(insertTextUndoable(t, flagModified(at)));
}

} // namespace

// The result is ordered, start before end, whichever side of the anchor the point is on.
// Line-wise, the end is the position of the last line's newline, not the one after it;
// selectionExtent adds that one.
Range selectionRange(SelectionMode mode, const Anchor &anchor, const Buffer &b) {
    auto [lineStart, anchorPoint, lineEnd] = anchor;
    std::int64_t p = b.point;
    std::int64_t a = anchorPoint;
    std::int64_t e = p;
    if (mode == SelectionMode::LineWise) {
        // A point equal to the anchor takes the else branch, which yields the same whole line with
        // its ends reversed. With the anchor {3, 4, 6} and the point at 1, a is 6 and e is 0,
        // sorted below to {0, 6}.
        if (p > anchorPoint) {
            a = lineStart;
            e = endOfLineAt(p, b.text);
        } else {
            a = lineEnd;
            e = startOfLineAt(p, b.text);
        }
    }
    return {std::min(a, e), std::max(a, e)};
}

// Changes the clipboard alone; selection and mode stay, so a caller can still cut or end the
// selection afterwards.
EditorState copySelection(const EditorState &s) {
    if (!s.esSelection)
        return s;
    const Buffer &b = currentBuffer(s);
    Extent x = selectionExtent(*s.esSelection, b);
    EditorState r = s;
    r.esClipboard = ropeSlice(x.start, x.start + x.count, b.text);
    return r;
}

EditorState cutSelection(const EditorState &s) {
    if (!s.esSelection)
        return s;
    // Measured before the buffer is touched: the point is one end of the selection, and the cut
    // moves it to the start.
    Extent x = selectionExtent(*s.esSelection, currentBuffer(s));
    EditorState r = onCurrentBuffer(s, [&](const Buffer &b) {
        Buffer at = showPoint(gotoPosition(x.start, clearSelectionRanges(endUndoGroup(b))));
        return flagModified(deleteTextUndoable(x.count, at));
    });
    // Read from r, not s, because the deletion is what records this text. It replaces the
    // clipboard, so a caller that needs the old contents must take them beforehand.
    r.esClipboard = currentBuffer(r).lastDeletedText;
    return endSelection(std::move(r));
}

EditorState startSelection(const TermHandle &, const EditorState &s) {
    EditorState r = s;
    r.esSelection = SelectionState{SelectionMode::CharWise, anchorAtPoint(currentBuffer(s))};
    r._esMode = EditorMode::Selection;
    return r;
}

// The anchor holds both the point and its line's edges, so switching back and forth loses nothing.
EditorState toggleSelectionMode(const TermHandle &, const EditorState &s) {
    if (!s.esSelection)
        return s;
    EditorState r = s;
    r.esSelection->sMode = r.esSelection->sMode == SelectionMode::CharWise
                               ? SelectionMode::LineWise
                               : SelectionMode::CharWise;
    return r;
}

EditorState swapSelectionEnds(const TermHandle &, const EditorState &s) {
    if (!s.esSelection)
        return s;
    // Saved before the anchor is overwritten. With the anchor at 4 and the point at 1, the two
    // trade places and the char-wise range is still {1, 4}.
    std::int64_t oldAnchor = std::get<1>(s.esSelection->sAnchor);
    EditorState r = s;
    r.esSelection->sAnchor = anchorAtPoint(currentBuffer(s));
    return onCurrentBuffer(std::move(r),
                           [&](const Buffer &b) { return showPoint(gotoPosition(oldAnchor, b)); });
}

EditorState copyLineOrSelection(const TermHandle &, const EditorState &s) {
    if (s._esMode == EditorMode::Selection) {
        // The copy runs first because it needs esSelection, which endSelection resets.
        EditorState r = onCurrentBuffer(copySelection(s), [](const Buffer &b) {
            return clearSelectionRanges(endUndoGroup(b));
        });
        return endSelection(std::move(r));
    }
    EditorState r = s;
    r.esClipboard = currentLine(currentBuffer(s));
    return r;
}

EditorState cutLineOrSelection(const TermHandle &term, const EditorState &s) {
    if (s._esMode == EditorMode::Selection)
        return cutSelection(copySelection(s));
    return cutLine(term, s);
}

EditorState pasteClipboard(const TermHandle &, const EditorState &s) {
    // Taken before the cut, which puts the deleted text on the clipboard. Pasting over a selection
    // thus leaves the replaced text there; an unset clipboard pastes as empty text.
    RopeText pasted = s.esClipboard.value_or(emptyRope());
    EditorState r = s._esMode == EditorMode::Selection ? cutSelection(s) : s;
    return onCurrentBuffer(std::move(r), [&](const Buffer &b) {
        return showPoint(insertTextUndoable(pasted, flagModified(b)));
    });
}

EditorState changeSelection(const TermHandle &, const EditorState &s) {
    // The undo group begins after the cut, since cutSelection itself ends a group, and it is still
    // open on return. Editing mode is set last because cutSelection leaves Command mode behind.
    EditorState r =
        onCurrentBuffer(cutSelection(s), [](const Buffer &b) { return beginUndoGroup(b); });
    r._esMode = EditorMode::Editing;
    return r;
}

EditorAction surroundSelection(char32_t open, char32_t close) {
    return [open, close](const TermHandle &, const EditorState &s) {
        if (!s.esSelection)
            return s;
        // Both ends are fixed before either insertion moves the point. Surrounding {1, 2} of "abc"
        // with parentheses gives "ab)c", then "a(b)c"; line-wise, the closing character lands
        // before the last newline.
        auto [start, end] =
            selectionRange(s.esSelection->sMode, s.esSelection->sAnchor, currentBuffer(s));
        EditorState r = onCurrentBuffer(s, [&](const Buffer &b) {
            // The closing string goes in first, so the start keeps its offset.
            Buffer grouped = beginUndoGroup(b);
            Buffer closed = insertUndoableAt(end, RopeText::fromChar(close), grouped);
            Buffer opened = insertUndoableAt(start, RopeText::fromChar(open), closed);
            return clearSelectionRanges(endUndoGroup(opened));
        });
        return endSelection(std::move(r));
    };
}

} // namespace korvel
