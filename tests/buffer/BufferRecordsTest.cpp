/*
 * Checks the default records, the value behaviour of buffers and the lenses. The default window
 * depends on a screen size that is set before the tests run and is then measured once.
 */
#include "tests/buffer/BufferTestUtil.hpp"

namespace korvel {
namespace {

// The initialiser registers the environment before main runs the tests; GoogleTest takes
// ownership, so it is not deleted here.
[[maybe_unused]] auto *const kScreen =
    ::testing::AddGlobalTestEnvironment(new test::ScreenSizeEnvironment);

TEST(BufferRecords, NewBufferIsEmptyUntitledWithTheScreenWindow) {
    Buffer expected;
    expected.text = emptyRope();
    expected.encoding = "UTF-8";
    expected.name = "Untitled";
    expected.window = Window{0, 78, 22};
    EXPECT_EQ(newBuffer(), expected);
    EXPECT_EQ(defaultWindow(), (Window{0, 78, 22}));
    EXPECT_EQ(defaultEncoding(), "UTF-8");
    EXPECT_EQ(untitledName(), "Untitled");
    EXPECT_EQ(initialBufferZipper(), (BufferZipper{{}, expected, {}}));
}

TEST(BufferRecords, WindowIsMeasuredOnceEvenAfterANewScreenSize) {
    // This call makes sure that the window has been measured before the size changes.
    Window first = defaultWindow();
    presetScreenSize(100, 50);
    EXPECT_EQ(defaultWindow(), first);
    EXPECT_EQ(newBuffer().window, first);
}

// A copy shares the text root and undo list; editing it builds new ones, so a still has one undo
// group.
TEST(BufferRecords, CopiesShareTextAndHistoryAndChangeIndependently) {
    Buffer a = insertTextUndoable(test::rope("abc"), newBuffer());
    Buffer b = a;
    EXPECT_EQ(a.text.root(), b.text.root());
    EXPECT_TRUE(a.undoStack.sharesWith(b.undoStack));
    Buffer c = insertTextUndoable(test::rope("x"), b);
    EXPECT_EQ(test::show(a), "abc|");
    EXPECT_EQ(test::show(c), "abcx|");
    EXPECT_EQ(a.undoStack.size(), 1u);
    EXPECT_EQ(c.undoStack.size(), 2u);
}

// set and over return a changed copy, so a fresh buffer still has no path.
TEST(BufferRecords, LensesReadAndReplaceOneField) {
    Buffer b = pathLens.set(newBuffer(), std::string("a.txt"));
    EXPECT_EQ(pathLens.get(b), std::optional<std::string>("a.txt"));
    EXPECT_TRUE(modifiedLens.over(b, [](bool m) { return !m; }).modified);
    EXPECT_EQ(bzAtLens.get(bzAtLens.set(initialBufferZipper(), b)), b);
    EXPECT_EQ(newBuffer().path, std::nullopt);
}

} // namespace
} // namespace korvel
