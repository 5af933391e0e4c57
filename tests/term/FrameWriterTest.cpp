#include "TermModel.hpp"

#include "platform/term/FrameWriter.hpp"
#include "platform/term/TermInfo.hpp"

#include <gtest/gtest.h>

#include <random>

namespace korvel {
namespace {

using test::TermModel;

constexpr std::int64_t kWidth = 20;
constexpr std::int64_t kHeight = 6;

class FrameWriterTest : public ::testing::Test {
protected:
    void SetUp() override { loadTerminfo("xterm-256color", 1); }

    // Draws the picture, replays the bytes into the model and checks the screen.
    std::string show(const TermPicture &picture, CursorRequest cursor = {true, 0, 0}) {
        CellGrid next = rasterise(picture, kWidth, kHeight);
        std::string out;
        writer.render(shown, next, cursor, out);
        model.feed(out);
        EXPECT_EQ(test::compareWithGrid(model, next), "");
        EXPECT_TRUE(model.faults().empty()) << model.faults().front();
        if (cursor.visible && cursor.column < kWidth && cursor.row < kHeight) {
            EXPECT_TRUE(model.cursorVisible());
            EXPECT_EQ(model.column(), cursor.column);
            EXPECT_EQ(model.row(), cursor.row);
        }
        shown = next;
        return out;
    }

    FrameWriter writer{loadCaps()};
    TermModel model{kWidth, kHeight};
    CellGrid shown; // nothing known yet

private:
    static TermCaps loadCaps() {
        loadTerminfo("xterm-256color", 1);
        return loadTermCaps();
    }
};

TermPicture picture(std::vector<TermImage> layers) {
    return TermPicture{std::move(layers)};
}

TermImage row(std::int64_t y, TermImage image) {
    return shiftImage(0, y, image);
}

const TextAttr kRed = withForeground(defaultAttr(), red);
const TextAttr kBoldOnBlue = withStyle(withBackground(defaultAttr(), blue), kBold);
const TextAttr kPalette = withForeground(defaultAttr(), CellColor::palette(202));

TEST_F(FrameWriterTest, DrawsAFirstFrameWhole) {
    show(picture({
        row(0, textImage(defaultAttr(), "hello world")),
        row(1, besideImages(textImage(kRed, "red"), textImage(kBoldOnBlue, "bold"))),
        row(2, textImage(kPalette, "\u65e5\u672c\u8a9e wide")),
        row(3, textImage(defaultAttr(), "e\u0301 combined")),
        fillImage(withBackground(defaultAttr(), green), U'.', kWidth, kHeight),
    }));
}

TEST_F(FrameWriterTest, UpdatesOnlyWhatChanged) {
    auto base = [](const std::string &middle, TextAttr attr) {
        return picture({row(0, besideImages(textImage(defaultAttr(), "left "),
                                            besideImages(textImage(attr, middle),
                                                         textImage(defaultAttr(), " right")))),
                        row(2, textImage(defaultAttr(), "\u4e2d\u6587 text"))});
    };
    show(base("mid", defaultAttr()), {true, 0, 0});

    // An attribute changed in the middle of a row: only those cells are sent.
    std::string out = show(base("mid", kRed), {true, 0, 0});
    EXPECT_EQ(out.find("left"), std::string::npos);
    EXPECT_NE(out.find("mid"), std::string::npos);

    // An unchanged frame with the cursor where it was sends nothing at all.
    EXPECT_EQ(show(base("mid", kRed), {true, 0, 0}), "");
    // Only the cursor moved: only the cursor motion.
    EXPECT_EQ(show(base("mid", kRed), {true, 3, 4}), "\x1b[5;4H");

    // One character changed: a motion, the character, and the cursor's way back, by
    // restoring the place saved before leaving it (shorter than a motion).
    out = show(base("mad", kRed), {true, 3, 4});
    EXPECT_EQ(out, "\x1b"
                   "7\x1b[1;7Ha\x1b"
                   "8");

    // A wide character replaced by narrow ones and back.
    show(picture({row(2, textImage(defaultAttr(), "abcd text"))}), {true, 0, 0});
    show(picture({row(2, textImage(defaultAttr(), "a\u4e2d\u6587 text"))}), {true, 0, 0});
}

TEST_F(FrameWriterTest, HidesTheCursorOnlyWhenAskedOrForLargeUpdates) {
    std::string out =
        show(picture({textImage(defaultAttr(), "some longer line of text")}), {false, 0, 0});
    EXPECT_FALSE(model.cursorVisible());
    out = show(picture({textImage(defaultAttr(), "some longer line of text")}), {true, 2, 1});
    EXPECT_TRUE(model.cursorVisible());
    // A place outside the display leaves the cursor as it was.
    EXPECT_EQ(
        show(picture({textImage(defaultAttr(), "some longer line of text")}), {true, kWidth, 0}),
        "");
}

TEST_F(FrameWriterTest, ContentCannotDriveTheTerminal) {
    show(picture({textImage(defaultAttr(), "a\x1b[2J\x07\x08\r\n\u009b5m\x7f"
                                           "b")}));
    // A control character that reaches the grid anyway is replaced on the way out.
    CellGrid next = rasterise(picture({}), kWidth, kHeight);
    next.cells[1].ch = U'\x1b';
    std::string out;
#ifdef NDEBUG
    writer.render(shown, next, {true, 0, 0}, out);
    model.feed(out);
    EXPECT_TRUE(model.faults().empty());
    EXPECT_EQ(model.at(1, 0).text, U"\uFFFD");
#endif
}

TEST_F(FrameWriterTest, ResizedFrameIsDrawnWhole) {
    show(picture({textImage(defaultAttr(), "before")}));
    CellGrid next = rasterise(picture({textImage(defaultAttr(), "after")}), kWidth - 5, kHeight);
    std::string out;
    writer.render(shown, next, {true, 0, 0}, out);
    EXPECT_EQ(out.find("\x1b[H\x1b[2J"), std::string(writer.caps().sgr0).size());
    TermModel fresh{kWidth - 5, kHeight};
    fresh.feed(out);
    EXPECT_EQ(test::compareWithGrid(fresh, next), "");
}

TEST_F(FrameWriterTest, KeepsTheAttributeAndPlaceAcrossFrames) {
    const TextAttr status = withBackground(defaultAttr(), CellColor::palette(251));
    auto screen = [&](const std::string &text, const std::string &figure) {
        return picture({row(1, textImage(defaultAttr(), text)),
                        row(4, besideImages(textImage(status, "name     "),
                                            textImage(status, figure + ":7 UTF-8")))});
    };
    show(screen("typed", "5"), {true, 5, 1});
    // Only the figure changes: a motion, the digit in the attribute still in force, and
    // the cursor's saved place restored; no reset, no attribute.
    std::string out = show(screen("typed", "6"), {true, 5, 1});
    EXPECT_EQ(out.find(writer.caps().sgr0), std::string::npos);
    EXPECT_EQ(out.find("\x1b[48"), std::string::npos);
    EXPECT_LE(out.size(), 12u) << out;
    // A character typed at the cursor: no motion before it.
    out = show(screen("typedx", "7"), {true, 6, 1});
    EXPECT_EQ(out.rfind(writer.caps().sgr0 + "x", 0), 0u) << ::testing::PrintToString(out);
    // Motions from a known place are the shortest the entry offers.
    EXPECT_EQ(show(screen("typedx", "7"), {true, 2, 1}), "\b\b\b\b");
    EXPECT_EQ(show(screen("typedx", "7"), {true, 0, 1}), "\r");
    EXPECT_EQ(show(screen("typedx", "7"), {true, 0, 3}), "\x1b[2B");
    EXPECT_EQ(show(screen("typedx", "7"), {true, 1, 3}), "\x1b[C");
}

TEST_F(FrameWriterTest, AddsStylesAndColoursWithoutAReset) {
    show(picture({textImage(kRed, "abc")}), {true, 9, 0});
    std::string out = show(
        picture({textImage(withBackground(withStyle(kRed, kBold), blue), "abc")}), {true, 9, 0});
    EXPECT_EQ(out.find(writer.caps().sgr0), std::string::npos) << out;
    // A colour back to the default with the other kept: op where that is shorter.
    show(picture(
             {textImage(withBackground(withStyle(kRed, kBold), CellColor::palette(251)), "abc")}),
         {true, 9, 0});
    show(picture({textImage(withStyle(kRed, kBold), "abc")}), {true, 9, 0});
    // Dropping a style takes a reset.
    out = show(picture({textImage(kRed, "abc")}), {true, 9, 0});
    EXPECT_NE(out.find(writer.caps().sgr0), std::string::npos) << out;
}

// Random frames, some of another size, replayed on a model of each terminal type: what the
// writer believes of the cursor and the attribute between frames must hold.
TEST(FrameWriterSequences, ReplayExactlyOnEachTerminalType) {
    const std::u32string alphabet = U"ab \u00e9\u4e2d\u0301\U0001F600\t";
    const TextAttr attrs[] = {defaultAttr(),
                              kRed,
                              kBoldOnBlue,
                              kPalette,
                              withStyle(defaultAttr(), kUnderline | kReverseVideo),
                              withBackground(defaultAttr(), CellColor::palette(251)),
                              withBackground(kRed, CellColor::palette(251))};
    for (const char *term : {"xterm-256color", "tmux-256color"}) {
        loadTerminfo(term, 1);
        FrameWriter writer(loadTermCaps());
        std::mt19937 rng(5);
        std::int64_t width = kWidth, height = kHeight;
        TermModel model(width, height);
        CellGrid shown;
        for (int frame = 0; frame < 400; ++frame) {
            if (rng() % 40 == 0) {
                width = kWidth - static_cast<std::int64_t>(rng() % 5);
                height = kHeight - static_cast<std::int64_t>(rng() % 3);
                model = TermModel(width, height);
            }
            std::vector<TermImage> layers;
            for (int i = 1 + static_cast<int>(rng() % 4); i > 0; --i) {
                std::u32string text;
                for (int k = static_cast<int>(rng() % 8); k > 0; --k)
                    text += alphabet[rng() % alphabet.size()];
                layers.push_back(shiftImage(static_cast<std::int64_t>(rng() % width) - 2,
                                            static_cast<std::int64_t>(rng() % height),
                                            textImage(attrs[rng() % 7], text)));
            }
            CellGrid next = rasterise(picture(layers), width, height);
            CursorRequest cursor{rng() % 4 != 0, static_cast<std::int64_t>(rng() % width),
                                 static_cast<std::int64_t>(rng() % height)};
            std::string out;
            writer.render(shown, next, cursor, out);
            model.feed(out);
            ASSERT_EQ(test::compareWithGrid(model, next), "") << term << " frame " << frame;
            ASSERT_TRUE(model.faults().empty())
                << term << " frame " << frame << ": " << model.faults().front();
            if (cursor.visible) {
                ASSERT_EQ(model.column(), cursor.column) << term << " frame " << frame;
                ASSERT_EQ(model.row(), cursor.row) << term << " frame " << frame;
            }
            shown = next;
        }
    }
}

TEST_F(FrameWriterTest, RandomFrameSequencesReplayExactly) {
    std::mt19937 rng(7);
    const std::u32string alphabet = U"ab \u00e9\u4e2d\u0301\U0001F600\t";
    const TextAttr attrs[] = {defaultAttr(), kRed, kBoldOnBlue, kPalette,
                              withStyle(defaultAttr(), kUnderline | kReverseVideo)};
    for (int frame = 0; frame < 300; ++frame) {
        std::vector<TermImage> layers;
        int count = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < count; ++i) {
            std::u32string text;
            for (int k = static_cast<int>(rng() % 12); k > 0; --k)
                text += alphabet[rng() % alphabet.size()];
            layers.push_back(shiftImage(static_cast<std::int64_t>(rng() % kWidth) - 2,
                                        static_cast<std::int64_t>(rng() % kHeight),
                                        textImage(attrs[rng() % 5], text)));
        }
        CursorRequest cursor{rng() % 4 != 0, static_cast<std::int64_t>(rng() % kWidth),
                             static_cast<std::int64_t>(rng() % kHeight)};
        show(picture(layers), cursor);
        if (HasFailure())
            FAIL() << "frame " << frame;
    }
}

} // namespace
} // namespace korvel
