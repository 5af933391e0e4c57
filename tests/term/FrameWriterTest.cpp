#include "TermModel.hpp"

#include "platform/term/FrameWriter.hpp"
#include "platform/term/TermInfo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

    TermCaps caps = loadCaps();
    FrameWriter writer{caps};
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
    next.cells[1] = next.cells[1].withChar(U'\x1b', 1);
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
    EXPECT_EQ(out.find("\x1b[H\x1b[2J"), std::string(caps.sgr0).size());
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
    EXPECT_EQ(out.find(caps.sgr0), std::string::npos);
    EXPECT_EQ(out.find("\x1b[48"), std::string::npos);
    EXPECT_LE(out.size(), 12u) << out;
    // A character typed at the cursor: no motion before it.
    out = show(screen("typedx", "7"), {true, 6, 1});
    EXPECT_EQ(out.rfind(caps.sgr0 + "x", 0), 0u) << ::testing::PrintToString(out);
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
    EXPECT_EQ(out.find(caps.sgr0), std::string::npos) << out;
    // A colour back to the default with the other kept: op where that is shorter.
    show(picture(
             {textImage(withBackground(withStyle(kRed, kBold), CellColor::palette(251)), "abc")}),
         {true, 9, 0});
    show(picture({textImage(withStyle(kRed, kBold), "abc")}), {true, 9, 0});
    // Dropping a style takes a reset.
    out = show(picture({textImage(kRed, "abc")}), {true, 9, 0});
    EXPECT_NE(out.find(caps.sgr0), std::string::npos) << out;
}

// The terminal types the editor must work on, and an old one; the same entries without
// inserted and deleted lines, so that the scroll region serves (with a counted scroll, and
// with single steps on the console); and one that cannot move rows at all.
// Also xterm with a save and restore of the place alone, which leave the attribute as it is.
struct Terminal {
    const char *name;
    enum class Rows { AsItIs, RegionOnly, None } rows = Rows::AsItIs;
    bool placeOnlySave = false;
};
constexpr Terminal kTerminals[] = {
    {"xterm-256color"},
    {"tmux-256color"},
    {"screen-256color"},
    {"linux"},
    {"vt100"}, // delays in its capabilities
    {"xterm-256color", Terminal::Rows::RegionOnly},
    {"linux", Terminal::Rows::RegionOnly},
    {"xterm-256color", Terminal::Rows::None},
    {"xterm-256color", Terminal::Rows::AsItIs, true},
};

TermCaps capsOf(const Terminal &t) {
    loadTerminfo(t.name, 1);
    TermCaps caps = loadTermCaps();
    for (std::string *cap : {&caps.il1, &caps.dl1, &caps.il, &caps.dl})
        if (t.rows != Terminal::Rows::AsItIs)
            cap->clear();
    for (std::string *cap : {&caps.csr, &caps.ind, &caps.ri, &caps.indn, &caps.rin})
        if (t.rows == Terminal::Rows::None)
            cap->clear();
    if (t.placeOnlySave) {
        caps.sc = "\x1b[s";
        caps.rc = "\x1b[u";
    }
    return caps;
}

std::string nameOf(const Terminal &t) {
    const char *suffix[] = {"", " (scroll region only)", " (no row moves)"};
    return t.name + std::string(suffix[static_cast<int>(t.rows)]) +
           (t.placeOnlySave ? " (place-only save)" : "");
}

// One terminal: what the writer sends is replayed into a model of it, which must then show
// the frame exactly, with the cursor asked for and the scroll region reset.
class Replay {
public:
    Replay(const Terminal &term, std::int64_t width, std::int64_t height)
        : caps_(capsOf(term)), writer_(caps_), model_(width, height), name_(nameOf(term)) {}

    std::string step(const CellGrid &next, const CursorRequest &cursor) {
        if (next.width != shown_.width || next.height != shown_.height)
            model_ = TermModel(next.width, next.height);
        std::string out;
        writer_.render(shown_, next, cursor, out);
        model_.feed(out);
        EXPECT_EQ(test::compareWithGrid(model_, next, &caps_), "") << name_;
        EXPECT_TRUE(model_.faults().empty()) << name_ << ": " << model_.faults().front();
        EXPECT_TRUE(model_.wholeRegion()) << name_;
        if (cursor.visible && cursor.column < next.width && cursor.row < next.height) {
            EXPECT_EQ(model_.column(), cursor.column) << name_;
            EXPECT_EQ(model_.row(), cursor.row) << name_;
        }
        shown_ = next;
        return out;
    }

    [[nodiscard]] const std::string &name() const { return name_; }

private:
    TermCaps caps_;
    FrameWriter writer_;
    TermModel model_;
    CellGrid shown_;
    std::string name_;
};

// Random frames, some of another size, on each terminal type: what the writer believes of
// the cursor and the attribute between frames must hold.
TEST(FrameWriterSequences, ReplayExactlyOnEachTerminalType) {
    const std::u32string alphabet = U"ab \u00e9\u4e2d\u0301\U0001F600\t";
    const TextAttr attrs[] = {defaultAttr(),
                              kRed,
                              kBoldOnBlue,
                              kPalette,
                              withStyle(defaultAttr(), kUnderline | kReverseVideo),
                              withBackground(defaultAttr(), CellColor::palette(251)),
                              withBackground(kRed, CellColor::palette(251))};
    for (const Terminal &term : kTerminals) {
        Replay replay(term, kWidth, kHeight);
        std::mt19937 rng(5);
        std::int64_t width = kWidth, height = kHeight;
        auto below = [&rng](std::int64_t n) {
            return static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n));
        };
        for (int frame = 0; frame < 400; ++frame) {
            if (rng() % 40 == 0) {
                width = kWidth - static_cast<std::int64_t>(rng() % 5);
                height = kHeight - static_cast<std::int64_t>(rng() % 3);
            }
            std::vector<TermImage> layers;
            for (int i = 1 + static_cast<int>(rng() % 4); i > 0; --i) {
                std::u32string text;
                for (int k = static_cast<int>(rng() % 8); k > 0; --k)
                    text += alphabet[rng() % alphabet.size()];
                layers.push_back(
                    shiftImage(below(width) - 2, below(height), textImage(attrs[rng() % 7], text)));
            }
            CursorRequest cursor{rng() % 4 != 0, below(width), below(height)};
            replay.step(rasterise(picture(layers), width, height), cursor);
            ASSERT_FALSE(::testing::Test::HasFailure()) << replay.name() << " frame " << frame;
        }
    }
}

// An editor's screen on a small terminal: numbered lines of a text, a box over the text's
// last rows and over the two status rows that stays where it is, a status line and a
// bottom line.
constexpr std::int64_t kScreenWidth = 40;
constexpr std::int64_t kScreenHeight = 16;
const TextAttr kStatus = withBackground(defaultAttr(), CellColor::palette(251));

TermPicture editorScreen(const std::vector<std::u32string> &lines, std::int64_t top,
                         const std::string &status) {
    const TextAttr boxRow = withBackground(defaultAttr(), green);
    TermImage box = textImage(boxRow, "list");
    for (int i = 1; i <= 4; ++i)
        box = aboveImages(box, textImage(i == 2 ? withBackground(defaultAttr(), blue) : boxRow,
                                         "  [i" + std::to_string(i) + "]  item " +
                                             std::string(static_cast<std::size_t>(i), '*')));
    TermImage text;
    for (std::int64_t r = 0; r < kScreenHeight - 2; ++r) {
        const std::int64_t line = top + r;
        if (line >= static_cast<std::int64_t>(lines.size()))
            break;
        char number[8];
        std::snprintf(number, sizeof number, "%3d ", static_cast<int>(line + 1));
        text = aboveImages(
            text, besideImages(textImage(defaultAttr(), number),
                               textImage(defaultAttr(), lines[static_cast<std::size_t>(line)])));
    }
    return picture({shiftImage(10, kScreenHeight - 5, box), text,
                    shiftImage(0, kScreenHeight - 2,
                               aboveImages(textImage(kStatus, status),
                                           textImage(defaultAttr(), "bottom line")))});
}

// Lines of words that differ from line to line, as lines of a text do.
std::vector<std::u32string> numberedText(int count) {
    std::mt19937 rng(3);
    std::vector<std::u32string> lines;
    for (int i = 0; i < count; ++i) {
        std::u32string line;
        for (int k = 8 + static_cast<int>(rng() % 24); k > 0; --k)
            line += rng() % 5 == 0 ? U' ' : static_cast<char32_t>(U'a' + rng() % 26);
        if (i % 3 == 0)
            line += U" \u4e2d\u6587 e\u0301";
        lines.push_back(line);
    }
    return lines;
}

// A scroll by a few lines moves the rows with the terminal's own operations: far fewer
// bytes than drawing them again, with the status line and the box left alone.
TEST(FrameWriterScrolling, MovesTheTextRowsAndKeepsWhatStaysPut) {
    const std::vector<std::u32string> lines = numberedText(60);
    const std::string status = "status 12:34";
    const Terminal none{"xterm-256color", Terminal::Rows::None};
    for (const Terminal &term : kTerminals) {
        Replay moving(term, kScreenWidth, kScreenHeight),
            drawing(none, kScreenWidth, kScreenHeight);
        auto frame = [&](std::int64_t top) {
            return rasterise(editorScreen(lines, top, status), kScreenWidth, kScreenHeight);
        };
        moving.step(frame(0), {true, 5, 2});
        drawing.step(frame(0), {true, 5, 2});
        for (std::int64_t top : {1, 3, 2, 0, 4, 30, 29}) {
            const std::string out = moving.step(frame(top), {true, 5, 2});
            const std::string plain = drawing.step(frame(top), {true, 5, 2});
            EXPECT_EQ(out.find("status"), std::string::npos) << moving.name() << " top " << top;
            if (term.rows != Terminal::Rows::None && top != 30) {
                EXPECT_LT(out.size() * 2, plain.size())
                    << moving.name() << " top " << top << ": " << ::testing::PrintToString(out);
            }
            ASSERT_FALSE(::testing::Test::HasFailure()) << moving.name() << " top " << top;
        }
    }
    // A screen of text only: the whole screen scrolls, with no region to set.
    auto textOnly = [&](std::int64_t top) {
        TermImage text;
        for (std::int64_t r = 0; r < kScreenHeight; ++r)
            text = aboveImages(text,
                               textImage(defaultAttr(), lines[static_cast<std::size_t>(top + r)]));
        return rasterise(picture({text}), kScreenWidth, kScreenHeight);
    };
    for (const Terminal &term : kTerminals) {
        Replay moving(term, kScreenWidth, kScreenHeight),
            drawing(none, kScreenWidth, kScreenHeight);
        for (std::int64_t top : {0, 1, 3, 2, 0}) {
            const std::string out = moving.step(textOnly(top), {true, 1, 1});
            const std::string plain = drawing.step(textOnly(top), {true, 1, 1});
            if (top != 0 && term.rows != Terminal::Rows::None) {
                EXPECT_LT(out.size() * 2, plain.size()) << moving.name() << " top " << top;
            }
            ASSERT_FALSE(::testing::Test::HasFailure()) << moving.name() << " top " << top;
        }
    }
}

// Random edits of a text shown in the editor's screen: scrolls, lines inserted and deleted
// in the middle of the window (a block of rows moving while the rows above stay), changed
// lines and jumps, on each terminal type and on one that cannot move rows.
TEST(FrameWriterScrolling, RandomFramesWithMovedBlocksReplayExactly) {
    const std::u32string alphabet = U"abc xyz\u00e9\u4e2d\u0301";
    for (const Terminal &term : kTerminals) {
        std::mt19937 rng(11);
        std::vector<std::u32string> lines = numberedText(80);
        std::int64_t top = 0;
        Replay replay(term, kScreenWidth, kScreenHeight);
        for (int frame = 0; frame < 300; ++frame) {
            const auto size = static_cast<std::int64_t>(lines.size());
            const auto where = std::min<std::int64_t>(
                size - 1, top + static_cast<std::int64_t>(rng() % (kScreenHeight - 2)));
            std::u32string line;
            for (int k = static_cast<int>(rng() % 30); k > 0; --k)
                line += alphabet[rng() % alphabet.size()];
            switch (rng() % 6) {
            case 0:
            case 1:
                top += static_cast<std::int64_t>(rng() % 9) - 4;
                break;
            case 2:
                lines.insert(lines.begin() + where, line);
                break;
            case 3:
                if (size > 20)
                    lines.erase(lines.begin() + where);
                break;
            case 4:
                lines[static_cast<std::size_t>(where)] = line;
                break;
            default:
                top = static_cast<std::int64_t>(rng() % lines.size());
            }
            top = std::clamp<std::int64_t>(top, 0, static_cast<std::int64_t>(lines.size()) - 1);
            const std::string status = "top " + std::to_string(top);
            CursorRequest cursor{rng() % 5 != 0, static_cast<std::int64_t>(rng() % kScreenWidth),
                                 static_cast<std::int64_t>(rng() % (kScreenHeight - 2))};
            replay.step(rasterise(editorScreen(lines, top, status), kScreenWidth, kScreenHeight),
                        cursor);
            ASSERT_FALSE(::testing::Test::HasFailure()) << replay.name() << " frame " << frame;
        }
    }
}

// Typing: a character at the cursor and the column on the status line. The place of the
// column's digits is saved once and restored, attribute and all, from then on: a frame is the
// character, a reset of the attribute, the restore, the digits and the motion back.
TEST(FrameWriterTyping, ACharacterCostsItselfTheDigitsAndTheMotionsBack) {
    std::vector<std::pair<std::string, std::size_t>> most;
    for (const Terminal &term : {Terminal{"xterm-256color"}, Terminal{"tmux-256color"},
                                 Terminal{"xterm-256color", Terminal::Rows::AsItIs, true}}) {
        Replay replay(term, kScreenWidth, kScreenHeight);
        std::string typed = "some text";
        most.emplace_back(replay.name(), 0);
        for (int key = 0; key < 20; ++key) {
            typed += static_cast<char>('a' + key);
            const std::string status = "name  " + std::to_string(typed.size()) + ":3 UTF-8";
            const TermPicture p =
                picture({shiftImage(0, 3, textImage(defaultAttr(), typed)),
                         shiftImage(0, kScreenHeight - 2, textImage(kStatus, status))});
            const std::int64_t column = static_cast<std::int64_t>(typed.size());
            const std::string out =
                replay.step(rasterise(p, kScreenWidth, kScreenHeight), {true, column, 3});
            ASSERT_FALSE(::testing::Test::HasFailure()) << replay.name() << " key " << key;
            // Once the place is saved; from 19 to 20 both digits change.
            if (key >= 2 && typed.size() % 10 != 0)
                most.back().second = std::max(most.back().second, out.size());
        }
    }
    // sgr0 (6 bytes, 4 on tmux), the character, the restore (2), a digit and a motion of 7;
    // where the restore leaves the attribute alone, the status attribute is set each time.
    const std::size_t limits[] = {17, 15, 36};
    for (std::size_t i = 0; i < most.size(); ++i)
        EXPECT_LE(most[i].second, limits[i]) << most[i].first;
}

// The model must follow the operations as terminfo and xterm define them, or the replays
// above would prove nothing.
TEST(TermModelScrolling, FollowsTheScrollRegionAndLineOperations) {
    struct Case {
        const char *bytes;
        const char *rows; // the first character of each row afterwards
        const char *fault;
    };
    const Case cases[] = {
        {"\x1b[2;5r\x1b[5;1H\n", "0234_5", ""},    // index at the region's bottom scrolls it
        {"\x1b[2;5r\x1b[2;1H\x1bM", "0_1235", ""}, // reverse index at its top
        {"\x1b[2;5r\x1b[2S", "034__5", ""},        // counted scrolls need no place
        {"\x1b[2;5r\x1b[1T", "0_1235", ""},
        {"\x1b[3;1H\x1b[M", "01345_", ""}, // deleted and inserted lines
        {"\x1b[3;1H\x1b[2L", "01__23", ""},
        {"\x1b[2;4r\x1b[3;1H\x1b[L", "01_245", ""}, // within the region only
        {"\x1b[6;1H\n", "12345_", ""},
        {"\x1b[3;1H\n", "012345", ""}, // above the bottom: a move only
        {"\x1b[2;5rx", "012345", "text written where the cursor's place is not known"},
        {"\x1b[3;1H\nx", "012345", "text written where the cursor's place is not known"},
        {"\x1b[3;1H\x1b[Mx", "01345_", "text written where the cursor's place is not known"},
        {"\x1b[41m\x1b[6;1H\n", "12345_", "rows scrolled in with a background colour set"},
    };
    for (const Case &c : cases) {
        TermModel model(4, 6);
        for (int r = 0; r < 6; ++r)
            model.feed("\x1b[" + std::to_string(r + 1) + ";1H" + std::to_string(r));
        model.feed(c.bytes);
        std::string rows;
        for (int r = 0; r < 6; ++r) {
            const char32_t ch = model.at(0, r).text[0];
            rows += ch == U' ' ? '_' : static_cast<char>(ch);
        }
        EXPECT_EQ(rows, c.rows) << ::testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(model.faults().empty() ? "" : model.faults().front(), std::string(c.fault))
            << ::testing::PrintToString(std::string(c.bytes));
    }
    TermModel model(4, 6);
    model.feed("\x1b[2;5r");
    EXPECT_FALSE(model.wholeRegion());
    model.feed("\x1b[1;6r");
    EXPECT_TRUE(model.wholeRegion());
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
