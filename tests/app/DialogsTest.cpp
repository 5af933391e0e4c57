// The dialogs and file commands: quitting, saving, opening, closing and going to a line.
#include "app/Commands.hpp"

#include "tests/app/AppTestUtil.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace korvel {
namespace {

namespace fs = std::filesystem;

InputEvent enter() {
    return namedEvent(KeyKind::Enter);
}
InputEvent backspace() {
    return namedEvent(KeyKind::Backspace);
}

// In marked text the '|' gives the point and is not part of the text: "ab|c" is "abc" with the
// point at 2. Just the flag is set here, so a test can expect the same buffer again by clearing
// it.
Buffer modifiedBuffer(std::string_view marked) {
    Buffer b = bufferWith(marked);
    b.modified = true;
    return b;
}

// The expected state after an opener: s with the dialog replaced and the mode set to Interactive.
// The rest is copied from s, so a comparison also shows side effects of the opener.
EditorState opened(const EditorState &s, const Dialog &d) {
    EditorState r = s;
    r.esDialog = d;
    r._esMode = EditorMode::Interactive;
    return r;
}

TEST(Dialogs, OpenersShowTheirDialogAndChangeNothingElse) {
    struct Case {
        const char *name;
        EditorAction opener;
        Buffer buffer;
        // In order: name, prompt, typed text, the point when the dialog opened, the action run
        // after each change of the typed text, and the action run on Enter. The point follows from
        // the marked buffer, so "a|bc" gives 1.
        Dialog expected; // actions compared by presence
    } cases[] = {
        {"quit with unsaved changes",
         requestQuit,
         modifiedBuffer("ab|c"),
         {"Quit", U"Really quit? ", U"", 2, std::nullopt, quitDialogFinish}},
        {"save without a path",
         saveCurrentBuffer,
         modifiedBuffer("a|bc"),
         {"Save", U"Save as: ", U"", 1, std::nullopt, saveAsFinish}},
        {"open",
         openFileDialog,
         bufferWith("abc|"),
         {"Load", U"Open: ", U"", 3, std::nullopt, openFileFinish}},
        {"go to line",
         gotoLineDialog,
         bufferWith("|abc"),
         {"Line", U"Go to line: ", U"", 0, gotoLineFromDialog, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The typed text and the 9 differ from those in the expected dialogs, so a value carried
        // over from the old dialog would show.
        EditorState s = stateWith(c.buffer);
        // An open dialog is replaced.
        s.esDialog = Dialog{"Old", U"Old: ", U"typed", 9, std::nullopt, std::nullopt};
        EXPECT_TRUE(sameState(run(c.opener, s), opened(s, c.expected)));
    }
    // The quit question as C-q in an open dialog asks it.
    const EditorState s = stateWith(modifiedBuffer("x|"));
    EXPECT_TRUE(sameDialog(
        quitDialog(s), Dialog{"Quit", U"Really quit? ", U"", 1, std::nullopt, quitDialogFinish}));
}

TEST(Dialogs, QuitWithoutUnsavedChangesEndsAtOnceWhateverOtherBuffersHold) {
    // Index 1 makes "b" the current buffer, with a modified buffer on each side. The decision
    // rests on the current buffer alone.
    EditorState s =
        stateWithBuffers({modifiedBuffer("a"), bufferWith("b"), modifiedBuffer("c")}, 1);
    EditorState expected = s;
    expected.esQuit = true;
    EXPECT_TRUE(sameState(run(requestQuit, s), expected));
}

TEST(Dialogs, QuitQuestionAcceptsOnlyYesOrYInAnyCase) {
    struct Case {
        const char *answer;
        // The whole answer is compared without regard to case and nothing is trimmed: "yEs" quits,
        // while "y " and the prefix "ye" do not.
        bool quits;
    } cases[] = {{"y", true},   {"Y", true},   {"yes", true}, {"YES", true},
                 {"Yes", true}, {"yEs", true}, {"ye", false}, {"no", false},
                 {" y", false}, {"y ", false}, {"", false},   {"yess", false}};
    const EditorState s = stateWith(modifiedBuffer("ab|c"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // requestQuit opens the question because the buffer is modified, the keys fill the
        // dialog's text, and Enter runs quitDialogFinish on it.
        EditorState r = press(typeKeys(run(requestQuit, s), c.answer), enter());
        EXPECT_EQ(r.esQuit, c.quits);
        // A refused answer must close the dialog and leave text and point alone; markedText writes
        // the '|' back at the point so that both are compared at once.
        if (!c.quits) {
            EXPECT_EQ(r._esMode, EditorMode::Command);
            EXPECT_FALSE(r.esDialog.has_value());
            EXPECT_EQ(markedText(r), "ab|c");
        }
    }
    // Without an open dialog the finish action has nothing to read.
    EXPECT_TRUE(sameState(run(quitDialogFinish, s), s));
}

// Gives each test its own directory and a UTF-8 locale. The locale belongs to the whole process
// and decides how a save encodes text, so it has to be put back afterwards.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // A null locale asks for the current one without changing it. The result is copied into a
        // string because the next setlocale call may overwrite the storage it points to.
        saved_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        std::string tmpl = (fs::temp_directory_path() / "korvel-dialogs-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the string's own writable characters;
        // afterwards tmpl holds the name of the new directory.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    // Restores the locale found before SetUp, whatever a test body has switched to in the
    // meantime.
    void TearDown() override {
        fs::remove_all(dir_);
        std::setlocale(LC_ALL, saved_.c_str());
    }
    std::string path(const char *name) const { return (dir_ / name).string(); }
    // Read in binary so that the bytes compare exactly. A file that cannot be opened reads as an
    // empty string, so comparing with non-empty text also proves that the file exists.
    static std::string contents(const std::string &p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // bytes are written before the caller goes on.
    static void put(const std::string &p, const std::string &bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }

    fs::path dir_;
    std::string saved_;
};

TEST_F(FileDialogs, SaveWritesToThePathEvenWithoutChanges) {
    const std::string p = path("a.txt");
    put(p, "on disk\n");
    Buffer b = bufferWith("caf\xC3\xA9|\nline two");
    b.path = p;
    b.name = "a.txt";
    const EditorState unchanged = stateWith(b);
    // The buffer is unmodified, yet the save replaces "on disk"; the editor state itself comes
    // back as it was.
    EXPECT_TRUE(sameState(run(saveCurrentBuffer, unchanged), unchanged));
    EXPECT_EQ(contents(p), "caf\xC3\xA9\nline two");

    b.modified = true;
    EditorState expected = unchanged;
    // Puts the old bytes back. Without this the check below would pass on what the first save
    // wrote.
    put(p, "on disk\n");
    EXPECT_TRUE(sameState(run(saveCurrentBuffer, stateWith(b)), expected));
    EXPECT_EQ(contents(p), "caf\xC3\xA9\nline two");
}

TEST_F(FileDialogs, SaveAsSetsThePathAndKeepsTheName) {
    const std::string p = path("new.txt");
    EditorState s = run(saveCurrentBuffer, stateWith(modifiedBuffer("hello|\n")));
    // The path is typed key by key into the Save dialog, and Enter runs saveAsFinish.
    s = press(typeKeys(s, p), enter());
    EXPECT_EQ(contents(p), "hello\n");
    Buffer expected = modifiedBuffer("hello|\n");
    expected.modified = false;
    expected.path = p;
    EXPECT_EQ(currentBuffer(s), expected);
    // The name is not taken from the new path, unlike after opening a file, where it becomes the
    // last path component.
    EXPECT_EQ(currentBuffer(s).name, "Untitled");
    EXPECT_EQ(s._esMode, EditorMode::Command);

    // The next save goes to that path without asking.
    s = onCurrentBuffer(s, [](Buffer b) {
        // The text is swapped without moving the point, which stays at 5 and still lies inside the
        // eight new characters.
        b.text = RopeText::fromUtf8("changed\n");
        b.modified = true;
        return b;
    });
    s = run(saveCurrentBuffer, s);
    EXPECT_FALSE(s.esDialog.has_value());
    EXPECT_FALSE(currentBuffer(s).modified);
    EXPECT_EQ(contents(p), "changed\n");
}

TEST_F(FileDialogs, FailedSaveEntersErrorModeAndKeepsPathAndModified) {
    Buffer b = modifiedBuffer("text|");
    // The parent directories do not exist either, so the file cannot be created.
    b.path = path("missing/dir/a.txt");
    const EditorState s = stateWith(b);
    EditorState r = run(saveCurrentBuffer, s);
    ASSERT_TRUE(r._esError.has_value());
    EXPECT_EQ(r._esError->kind(), "does not exist");
    EXPECT_EQ(r._esError->path(), *b.path);
    EditorState expected = s;
    expected._esMode = EditorMode::Error;
    // The error is copied from the result because its kind and path were checked above. The
    // comparison then covers the rest: the path and the modified flag stay.
    expected._esError = r._esError;
    EXPECT_TRUE(sameState(r, expected));

    // Through the Save dialog: a directory as the path; the buffer keeps no path.
    EditorState viaDialog = run(saveCurrentBuffer, stateWith(modifiedBuffer("x|")));
    // A failure on this route must not leave the typed path in the buffer, or the next save would
    // go there without asking.
    viaDialog = press(typeKeys(viaDialog, dir_.string()), enter());
    EXPECT_EQ(viaDialog._esMode, EditorMode::Error);
    ASSERT_TRUE(viaDialog._esError.has_value());
    EXPECT_EQ(viaDialog._esError->kind(), "inappropriate type");
    EXPECT_EQ(currentBuffer(viaDialog), modifiedBuffer("x|"));
}

TEST_F(FileDialogs, UnencodableCharacterFailsTheSaveUnderAnAsciiLocale) {
    const std::string p = path("a.txt");
    put(p, "kept\n");
    Buffer b = modifiedBuffer("caf\xC3\xA9|");
    b.path = p;
    // The locale is switched after the file is prepared, so the change affects the save alone. The
    // bytes C3 A9 are U+00E9, which ASCII does not have.
    std::setlocale(LC_ALL, "C");
    EditorState r = run(saveCurrentBuffer, stateWith(b));
    ASSERT_TRUE(r._esError.has_value());
    EXPECT_EQ(r._esError->text(), p + ": writeFile: invalid argument (cannot encode U+00E9 in "
                                      "ANSI_X3.4-1968)");
    EXPECT_TRUE(currentBuffer(r).modified);
    // The old bytes survive, so the file must not be emptied before the text is known to be
    // encodable.
    EXPECT_EQ(contents(p), "kept\n");
}

TEST_F(FileDialogs, OpenExistingFileMakesItCurrent) {
    const std::string p = path("notes.txt");
    put(p, "first\nsecond\n");
    const EditorState s = stateWith("old|");
    EditorState r = press(typeKeys(run(openFileDialog, s), p), enter());
    EXPECT_EQ(r._esMode, EditorMode::Command);
    Buffer expected = newBuffer();
    expected.text = RopeText::fromUtf8("first\nsecond\n");
    expected.name = "notes.txt";
    // The path is kept as typed, while the name is its last component.
    expected.path = p;
    EXPECT_EQ(currentBuffer(r), expected);
    // The new buffer is inserted after the one that was current, which moves to the before side
    // unchanged.
    EXPECT_EQ(r._esBufferZipper.bzBefore, List<Buffer>().push(bufferWith("old|")));
}

TEST_F(FileDialogs, OpenMissingPathGivesAnEmptyBufferNamedAsTyped) {
    const std::string p = path("sub/../not-there.txt");
    const EditorState s = stateWith("old|");
    EditorState r = press(typeKeys(run(openFileDialog, s), p), enter());
    EXPECT_EQ(r._esMode, EditorMode::Command);
    EXPECT_FALSE(r._esError.has_value());
    Buffer expected = newBuffer();
    // The name is the whole typed text, "sub/.." included, and the path stays unset as in
    // newBuffer, so a later save asks for one.
    expected.name = p;
    EXPECT_EQ(currentBuffer(r), expected);
    EXPECT_EQ(currentBuffer(r).encoding, "UTF-8");
    EXPECT_EQ(r._esBufferZipper.bzBefore.size(), 1u);
}

TEST_F(FileDialogs, UnreadablePathsAreErrorsAndKeepTheBuffers) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char *kind;
    } cases[] = {
        {dir_.string(), "inappropriate type"},
        // Nothing writes to it: the open neither waits nor gives an empty buffer.
        {fifo, "resource vanished"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // The current buffer is in the middle and modified, so the zipper comparison below would
        // show a lost, added or reordered buffer on either side.
        const EditorState s =
            stateWithBuffers({bufferWith("a"), modifiedBuffer("unsaved|"), bufferWith("c")}, 1);
        EditorState r = press(typeKeys(run(openFileDialog, s), c.path), enter());
        EXPECT_EQ(r._esMode, EditorMode::Error);
        ASSERT_TRUE(r._esError.has_value());
        EXPECT_EQ(r._esError->kind(), c.kind);
        EXPECT_EQ(r._esBufferZipper, s._esBufferZipper);
    }
}

TEST(Dialogs, CloseCurrentBufferKeepsTheOnlyOne) {
    const EditorState one = stateWith(modifiedBuffer("only|"));
    // The last buffer stays even when modified; the state is returned unchanged, so there is still
    // a current buffer.
    EXPECT_TRUE(sameState(run(closeCurrentBuffer, one), one));
    const EditorState three =
        stateWithBuffers({bufferWith("a"), modifiedBuffer("b"), bufferWith("c")}, 1);
    EditorState r = run(closeCurrentBuffer, three);
    EXPECT_EQ(r._esBufferZipper, closeBuffer(three._esBufferZipper));
    // From a, [b], c the buffer after the closed one becomes current. It was built without a '|',
    // which puts its point at 0.
    EXPECT_EQ(markedText(r), "|c");
}

// The text ends with a newline, so count lines have count newlines and lineStart(count) is the end
// of the text.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(Dialogs, GoToLineFollowsEveryChangeOfTheTypedNumber) {
    // 200 lines, the point on line 5, column 2.
    Buffer b = bufferWith(numberedLines(5) + "li|" +
                          numberedLines(200).substr(numberedLines(5).size() + 2));
    // Where the point goes back to while the typed text is not a number.
    const std::int64_t dPoint = b.point;
    const RopeText text = b.text;
    // A line that was out of view is shown in the middle of the window: line index 124 gives a top
    // of 124 - half.
    const std::int64_t half = b.window.height / 2;
    EditorState s = run(gotoLineDialog, stateWith(b));
    struct Step {
        const char *name;
        InputEvent key;
        // Typed numbers count from 1 and lineStart from 0, so "12" means lineStart(11). Numbers
        // below 1 go to the first line.
        std::int64_t point;
        std::int64_t top;
    } steps[] = {
        {"1", charEvent(U'1'), 0, 0},
        {"12", charEvent(U'2'), text.lineStart(11), 0},
        {"125", charEvent(U'5'), text.lineStart(124), 124 - half},
        {"12", backspace(), text.lineStart(11), 0},
        {"1", backspace(), 0, 0},
        {"empty", backspace(), dPoint, 0},
        {"empty again", backspace(), dPoint, 0},
        {"0", charEvent(U'0'), 0, 0},
        {"0 then backspace", backspace(), dPoint, 0},
        {"-", charEvent(U'-'), dPoint, 0},
        {"-3", charEvent(U'3'), 0, 0},
        {"-3x", charEvent(U'x'), dPoint, 0},
    };
    // The steps share one state, so their order matters: each key edits the text left by the row
    // before, and the point follows the whole new text.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        s = press(s, step.key);
        EXPECT_EQ(currentBuffer(s).point, step.point);
        EXPECT_EQ(currentBuffer(s).window.top, step.top);
        EXPECT_EQ(s._esMode, EditorMode::Interactive);
    }
    // Past the last line: the end of the text.
    EditorState far = typeKeys(run(gotoLineDialog, stateWith(b)), "9999999999999999999");
    // The first 18 nines fit in 64 bits and lead to the end of the text; the nineteenth makes the
    // number too large, and the point returns to where it was.
    EXPECT_EQ(currentBuffer(far).point, dPoint); // not a number that fits
    far = typeKeys(run(gotoLineDialog, stateWith(b)), "-9223372036854775808");
    // The smallest 64-bit number does fit. Taking one from it to count from 0 would overflow, so
    // it has to be clamped first.
    EXPECT_EQ(currentBuffer(far).point, 0);
    far = typeKeys(run(gotoLineDialog, stateWith(b)), "500");
    EXPECT_EQ(currentBuffer(far).point, text.length());
    // The end of the text is on line index 200, the empty line after the last newline, which is
    // therefore the line centred.
    EXPECT_EQ(currentBuffer(far).window.top, std::max<std::int64_t>(0, 200 - half));
    // Enter keeps the line reached.
    EXPECT_EQ(currentBuffer(press(far, enter())).point, text.length());
    // With no dialog open nothing happens.
    EXPECT_TRUE(sameState(run(gotoLineFromDialog, stateWith(b)), stateWith(b)));
}

} // namespace
} // namespace korvel
