// Commands that move the point, visit the mark, scroll, switch buffers and toggle options.
#include "app/Commands.hpp"

namespace korvel {

namespace {

// The motion on the current buffer, then the least scroll that shows the point.
EditorState moved(const EditorState &s, Buffer (*motion)(const Buffer &)) {
    // Only a motion that takes nothing but the buffer fits this pointer type; movedTo and
    // goStartOfLine need one more argument and bring their own lambda.
    return onCurrentBuffer(s, [motion](const Buffer &b) { return showPoint(motion(b)); });
}

// Same order for an absolute position: the point goes to the offset first, so showPoint scrolls
// for where it ends up.
EditorState movedTo(const EditorState &s, std::int64_t offset) {
    return onCurrentBuffer(
        s, [offset](const Buffer &b) { return showPoint(gotoPosition(offset, b)); });
}

// The last change is a pair of positions: for {10, 14}, toFirst goes to 10, otherwise to 14. A
// buffer without a recorded change leaves the state as it came, scroll included.
EditorState jumpedToChange(const EditorState &s, bool toFirst) {
    const std::optional<Range> &change = currentBuffer(s).lastChange;
    if (!change)
        return s;
    return movedTo(s, toFirst ? change->first : change->second);
}

// Takes the state by value, so the toggles below change a copy and the caller's state keeps its
// old options.
EditorState withOptions(EditorState s, Options o) {
    s._esOptions = o;
    return s;
}

} // namespace

EditorState goRight(const TermHandle &, const EditorState &s) {
    return moved(s, moveRight);
}
EditorState goLeft(const TermHandle &, const EditorState &s) {
    return moved(s, moveLeft);
}
EditorState goDown(const TermHandle &, const EditorState &s) {
    return moved(s, moveDown);
}
EditorState goUp(const TermHandle &, const EditorState &s) {
    return moved(s, moveUp);
}
EditorState goWordRight(const TermHandle &, const EditorState &s) {
    return moved(s, moveWordRight);
}
EditorState goWordLeft(const TermHandle &, const EditorState &s) {
    return moved(s, moveWordLeft);
}
EditorState goEndOfLine(const TermHandle &, const EditorState &s) {
    return moved(s, moveEndOfLine);
}
EditorState goPageDown(const TermHandle &, const EditorState &s) {
    return moved(s, pageDown);
}
EditorState goPageUp(const TermHandle &, const EditorState &s) {
    return moved(s, pageUp);
}
EditorState goEndOfText(const TermHandle &, const EditorState &s) {
    return moved(s, moveEndOfText);
}
EditorState goStartOfText(const TermHandle &, const EditorState &s) {
    return moved(s, moveStartOfText);
}

// The smart flag lives in the state, not in the buffer, so it is read here and captured: the
// lambda gets only the buffer.
EditorState goStartOfLine(const TermHandle &, const EditorState &s) {
    const bool smart = s._esOptions._optEnableSmartStartOfLine;
    return onCurrentBuffer(
        s, [smart](const Buffer &b) { return showPoint(moveStartOfLine(smart, b)); });
}

// Captures toFirst by value, so the returned command stays valid after this call has ended.
EditorAction jumpToChange(bool toFirst) {
    return
        [toFirst](const TermHandle &, const EditorState &s) { return jumpedToChange(s, toFirst); };
}
EditorState jumpToChangeEnd(const TermHandle &, const EditorState &s) {
    return jumpedToChange(s, false);
}
EditorState jumpToChangeStart(const TermHandle &, const EditorState &s) {
    return jumpedToChange(s, true);
}

EditorState jumpToMark(const TermHandle &, const EditorState &s) {
    return movedTo(s, currentBuffer(s).mark);
}

// No showPoint follows, unlike in the motions, so this command asks for no scroll.
EditorState setMarkAtPoint(const TermHandle &, const EditorState &s) {
    return onCurrentBuffer(s, [](const Buffer &b) { return setMark(b); });
}

EditorState redisplayCurrentBuffer(const TermHandle &, const EditorState &s) {
    return onCurrentBuffer(s, [](const Buffer &b) { return redisplay(b); });
}

// Only the zipper is replaced. The clipboard belongs to the state, so text copied in one buffer
// can be pasted after a switch.
EditorState switchToNextBuffer(const TermHandle &, const EditorState &s) {
    EditorState r = s;
    r._esBufferZipper = nextBuffer(s._esBufferZipper);
    return r;
}

EditorState switchToPreviousBuffer(const TermHandle &, const EditorState &s) {
    EditorState r = s;
    r._esBufferZipper = previousBuffer(s._esBufferZipper);
    return r;
}

// numberColumnWidth and lineNumberColumn both read this flag, so the numbers and the text's shift
// to the right appear and vanish together in the next composed frame.
EditorState toggleLineNumbers(const TermHandle &, const EditorState &s) {
    Options o = s._esOptions;
    o._optShowLineNumbers = !o._optShowLineNumbers;
    return withOptions(s, o);
}

EditorState toggleSmartNewline(const TermHandle &, const EditorState &s) {
    Options o = s._esOptions;
    o._optEnableSmartNewline = !o._optEnableSmartNewline;
    return withOptions(s, o);
}

// goStartOfLine reads the flag each time it runs, so the toggle applies from its next call on.
EditorState toggleSmartStartOfLine(const TermHandle &, const EditorState &s) {
    Options o = s._esOptions;
    o._optEnableSmartStartOfLine = !o._optEnableSmartStartOfLine;
    return withOptions(s, o);
}

} // namespace korvel
