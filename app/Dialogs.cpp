// The dialogs on the bottom line (quit, save as, open, go to line) and the file commands.
#include "app/Commands.hpp"

#include "platform/io/TextFile.hpp"

#include <algorithm>

namespace korvel {

namespace {

Dialog dialogFor(const EditorState &s, std::string tag, std::string_view prompt,
                 std::optional<EditorAction> update, std::optional<EditorAction> finish) {
    return Dialog{std::move(tag),         lazyFromString(prompt), LazyText{},
                  currentBuffer(s).point, std::move(update),      std::move(finish)};
}

EditorState withDialog(EditorState s, Dialog d) {
    s.esDialog = std::move(d);
    s._esMode = EditorMode::Interactive;
    return s;
}

EditorState withFailure(EditorState s, const IoFailure &e) {
    s._esMode = EditorMode::Error;
    s._esError = e;
    return s;
}

// The typed text of the open dialog, exactly as typed.
std::string dialogText(const EditorState &s) {
    return lazyToString(s.esDialog->dText);
}

// Writes the current buffer to path and marks it saved there; a failure leaves the buffer
// as it was and enters Error mode.
EditorState saveTo(const EditorState &s, const std::string &path) {
    try {
        writeTextFile(path, currentBuffer(s).text);
    } catch (const IoFailure &e) {
        return withFailure(s, e);
    }
    return onCurrentBuffer(s, [&path](Buffer b) {
        b.path = path;
        b.modified = false;
        return b;
    });
}

EditorState withNewCurrentBuffer(EditorState s, const Buffer &b) {
    s._esBufferZipper = addBuffer(b, s._esBufferZipper);
    return s;
}

} // namespace

Dialog quitDialog(const EditorState &s) {
    return dialogFor(s, "Quit", "Really quit? ", std::nullopt, EditorAction(quitDialogFinish));
}

EditorState requestQuit(const TermHandle &, const EditorState &s) {
    if (currentBuffer(s).modified)
        return withDialog(s, quitDialog(s));
    EditorState r = s;
    r.esQuit = true;
    return r;
}

EditorState quitDialogFinish(const TermHandle &, const EditorState &s) {
    if (!s.esDialog)
        return s;
    std::string answer = lazyToString(lazyToLower(s.esDialog->dText));
    if (answer != "yes" && answer != "y")
        return s;
    EditorState r = s;
    r.esQuit = true;
    return r;
}

EditorState saveCurrentBuffer(const TermHandle &, const EditorState &s) {
    const std::optional<std::string> &path = currentBuffer(s).path;
    if (!path) {
        return withDialog(
            s, dialogFor(s, "Save", "Save as: ", std::nullopt, EditorAction(saveAsFinish)));
    }
    return saveTo(s, *path);
}

EditorState saveAsFinish(const TermHandle &, const EditorState &s) {
    if (!s.esDialog)
        return s;
    return saveTo(s, dialogText(s));
}

EditorState openFileDialog(const TermHandle &, const EditorState &s) {
    return withDialog(s,
                      dialogFor(s, "Load", "Open: ", std::nullopt, EditorAction(openFileFinish)));
}

EditorState openFileFinish(const TermHandle &, const EditorState &s) {
    if (!s.esDialog)
        return s;
    std::string path = dialogText(s);
    try {
        return withNewCurrentBuffer(s, loadBuffer(path));
    } catch (const IoFailure &e) {
        if (e.kind() != kDoesNotExist)
            return withFailure(s, e);
    }
    // A path to be created by the first save: an empty buffer named as typed, without a path.
    Buffer b = newBuffer();
    b.name = path;
    return withNewCurrentBuffer(s, b);
}

EditorState closeCurrentBuffer(const TermHandle &, const EditorState &s) {
    EditorState r = s;
    r._esBufferZipper = closeBuffer(s._esBufferZipper);
    return r;
}

EditorState gotoLineDialog(const TermHandle &, const EditorState &s) {
    return withDialog(
        s, dialogFor(s, "Line", "Go to line: ", EditorAction(gotoLineFromDialog), std::nullopt));
}

EditorState gotoLineFromDialog(const TermHandle &, const EditorState &s) {
    if (!s.esDialog)
        return s;
    std::optional<std::int64_t> typed = parseIntValue(dialogText(s));
    std::int64_t back = s.esDialog->dPoint;
    return onCurrentBuffer(s, [&](const Buffer &b) {
        // Lines are typed from 1; 0 and below all mean the first line (and cannot overflow).
        Buffer moved =
            typed ? gotoLine(std::max<std::int64_t>(*typed, 1) - 1, b) : gotoPosition(back, b);
        return redisplay(moved);
    });
}

} // namespace korvel
