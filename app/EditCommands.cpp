// Commands that change the text from the keyboard: deletions, new lines, cuts into the
// clipboard, undo and redo, and the commands that enter and leave Editing mode.
#include "app/Commands.hpp"

#include <algorithm>
#include <string>

namespace korvel {

namespace {

// The clipboard takes what the deletion just made removed, even when that is nothing.
[[nodiscard]] EditorState clip(EditorState s) {
    s.esClipboard = currentBuffer(s).lastDeletedText;
    return s;
}

[[nodiscard]] EditorState enterEditing(EditorState s) {
    s = onCurrentBuffer(std::move(s), [](const Buffer &b) { return beginUndoGroup(b); });
    s._esMode = EditorMode::Editing;
    return s;
}

// Spaces copied from the point's line onto a new line; a TAB ends the indentation.
[[nodiscard]] RopeText indentationText(const EditorState &s) {
    if (!s._esOptions._optEnableSmartNewline)
        return emptyRope();
    std::int64_t n = lineIndent(currentBuffer(s));
    if (n <= 0)
        return emptyRope();
    return RopeText::fromValidUtf8(std::string(static_cast<std::size_t>(n), ' '));
}

[[nodiscard]] Buffer deleteUndoable(std::int64_t count, const Buffer &b) {
    return showPoint(deleteTextUndoable(std::max<std::int64_t>(count, 0), flagModified(b)));
}

template <class F> [[nodiscard]] EditorState movePoint(const EditorState &s, F &&motion) {
    return onCurrentBuffer(s, [&](const Buffer &b) { return showPoint(motion(b)); });
}

} // namespace

EditorState deleteCharForward(const TermHandle &, const EditorState &s) {
    return onCurrentBuffer(s, [](const Buffer &b) { return deleteUndoable(1, b); });
}

EditorState deleteCharBackward(const TermHandle &, const EditorState &s) {
    if (currentBuffer(s).point == 0)
        return s;
    return onCurrentBuffer(s, [](const Buffer &b) { return deleteUndoable(1, moveLeft(b)); });
}

EditorState deleteWordRight(const TermHandle &, const EditorState &s) {
    return onCurrentBuffer(s, [](const Buffer &b) {
        std::int64_t to = moveWordRight(b).point;
        return deleteUndoable(to - b.point, b);
    });
}

EditorState deleteWordLeft(const TermHandle &, const EditorState &s) {
    return onCurrentBuffer(s, [](const Buffer &b) {
        Buffer moved = moveWordLeft(b);
        return deleteUndoable(b.point - moved.point, moved);
    });
}

EditorState cleanupWhitespaceAtPoint(const TermHandle &, const EditorState &s) {
    return onCurrentBuffer(
        s, [](const Buffer &b) { return showPoint(cleanupWhitespace(flagModified(b))); });
}

EditorState insertNewline(const TermHandle &, const EditorState &s) {
    // The indentation comes from the point's line as it is before the break.
    RopeText inserted = ropeAppend(RopeText::fromChar(U'\n'), indentationText(s));
    return onCurrentBuffer(s, [&](const Buffer &b) {
        return showPoint(insertTextUndoable(inserted, flagModified(b)));
    });
}

EditorState cutToEndOfLine(const TermHandle &, const EditorState &s) {
    return clip(onCurrentBuffer(s, [](const Buffer &b) {
        return deleteUndoable(endOfLineAt(b.point, b.text) - b.point, b);
    }));
}

EditorState cutToStartOfLine(const TermHandle &, const EditorState &s) {
    return clip(onCurrentBuffer(s, [](const Buffer &b) {
        Buffer atStart = moveStartOfLine(false, b);
        return deleteUndoable(b.point - atStart.point, atStart);
    }));
}

// On a last line without a newline the count runs one past the end of the text, so only
// the line's characters go and the newline before them stays.
EditorState cutLine(const TermHandle &, const EditorState &s) {
    return clip(onCurrentBuffer(s, [](const Buffer &b) {
        Buffer atStart = moveStartOfLine(false, b);
        std::int64_t start = atStart.point;
        std::int64_t count =
            endOfLineAt(start, atStart.text) - startOfLineAt(start, atStart.text) + 1;
        return deleteUndoable(count, atStart);
    }));
}

EditorAction cutPair(char32_t open, char32_t close) {
    return [open, close](const TermHandle &, const EditorState &s) {
        const Buffer &b = currentBuffer(s);
        std::optional<Range> pair = findPairAt(open, close, b.point, b.text);
        if (!pair)
            return s;
        return clip(onCurrentBuffer(s, [&](const Buffer &cur) {
            Buffer at = showPoint(gotoPosition(pair->first, cur));
            return flagModified(deleteTextUndoable(pair->second - pair->first, at));
        }));
    };
}

// Both set the flag even when the stack is empty: the flag tracks the command, not the text.
EditorState undoChange(const TermHandle &, const EditorState &s) {
    return onCurrentBuffer(s, [](const Buffer &b) { return showPoint(undo(flagModified(b))); });
}

EditorState redoChange(const TermHandle &, const EditorState &s) {
    return onCurrentBuffer(s, [](const Buffer &b) { return showPoint(redo(flagModified(b))); });
}

EditorState insertAtPoint(const TermHandle &, const EditorState &s) {
    return enterEditing(s);
}

EditorState insertAfterPoint(const TermHandle &, const EditorState &s) {
    return enterEditing(movePoint(s, [](const Buffer &b) { return moveRight(b); }));
}

EditorState insertBeforePoint(const TermHandle &, const EditorState &s) {
    return enterEditing(movePoint(s, [](const Buffer &b) { return moveLeft(b); }));
}

EditorState insertAtEndOfLine(const TermHandle &, const EditorState &s) {
    return enterEditing(movePoint(s, [](const Buffer &b) { return moveEndOfLine(b); }));
}

EditorState insertAtStartOfLine(const TermHandle &, const EditorState &s) {
    bool smart = s._esOptions._optEnableSmartStartOfLine;
    return enterEditing(
        movePoint(s, [smart](const Buffer &b) { return moveStartOfLine(smart, b); }));
}

// The newline goes in before the group opens, so it is an undo step of its own.
EditorState openLineBelow(const TermHandle &term, const EditorState &s) {
    EditorState atEnd = movePoint(s, [](const Buffer &b) { return moveEndOfLine(b); });
    return enterEditing(insertNewline(term, atEnd));
}

EditorState openLineAbove(const TermHandle &term, const EditorState &s) {
    if (pointLine(currentBuffer(s)) == 0) {
        // No line above: the new empty line goes before the first one and takes the point,
        // without indentation, rather than indenting the old first line.
        return enterEditing(onCurrentBuffer(s, [](const Buffer &b) {
            Buffer atStart = moveStartOfLine(false, b);
            Buffer opened = insertTextUndoable(RopeText::fromChar(U'\n'), flagModified(atStart));
            return showPoint(gotoPosition(atStart.point, opened));
        }));
    }
    EditorState above =
        movePoint(s, [](const Buffer &b) { return moveLeft(moveStartOfLine(false, b)); });
    return enterEditing(insertNewline(term, above));
}

EditorState changeCharForward(const TermHandle &term, const EditorState &s) {
    return enterEditing(deleteCharForward(term, s));
}

EditorState changeCharBackward(const TermHandle &term, const EditorState &s) {
    return enterEditing(deleteCharBackward(term, s));
}

EditorState changeToEndOfLine(const TermHandle &term, const EditorState &s) {
    return enterEditing(cutToEndOfLine(term, s));
}

EditorState changeToStartOfLine(const TermHandle &term, const EditorState &s) {
    return enterEditing(cutToStartOfLine(term, s));
}

EditorState changeLine(const TermHandle &term, const EditorState &s) {
    EditorState atStart = movePoint(s, [](const Buffer &b) { return moveStartOfLine(false, b); });
    return enterEditing(cutToEndOfLine(term, atStart));
}

EditorAction changePair(char32_t open, char32_t close) {
    return [cut = cutPair(open, close)](const TermHandle &term, const EditorState &s) {
        return enterEditing(cut(term, s));
    };
}

EditorState exitToCommandMode(const TermHandle &, const EditorState &s) {
    EditorState r =
        onCurrentBuffer(s, [](const Buffer &b) { return clearSelectionRanges(endUndoGroup(b)); });
    r.esSelection.reset();
    r._esMode = EditorMode::Command;
    return r;
}

} // namespace korvel
