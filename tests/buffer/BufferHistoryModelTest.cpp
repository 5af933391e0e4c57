// Random runs of edits, groups, undo and redo against a list of whole-text versions.
#include "tests/buffer/BufferTestUtil.hpp"

#include "platform/text/Utf8.hpp"
#include "tests/rope/RopeModel.hpp"
#include "tests/text/ListTestUtil.hpp"

#include <random>
#include <sstream>
#include <string>

namespace korvel {
namespace {

TEST(BufferHistoryModel, UndoAndRedoWalkTheVersionsOfTheText) {
    std::mt19937 rng(42);
    auto pick = [&rng](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    const char32_t alphabet[] = {U'a', U'b', U'\n', U' ', U'é', U'日', U'\t'};
    for (int run = 0; run < 50; ++run) {
        Buffer b = test::buf("");
        std::vector<std::u32string> versions{U""}; // closed groups' results, oldest first
        std::size_t current = 0;                   // the version undo and redo stand on
        std::u32string model;                      // the text, open group included
        auto newVersion = [&] {
            versions.resize(current + 1);
            versions.push_back(model);
            ++current;
        };
        for (int step = 0; step < 200; ++step) {
            SCOPED_TRACE(::testing::Message() << "run " << run << " step " << step);
            switch (pick(0, 6)) {
            case 0:
            case 1: {
                b = gotoPosition(pick(0, pointMax(b)), b);
                std::u32string s;
                for (std::int64_t n = pick(0, 4); n > 0; --n)
                    s += alphabet[pick(0, 6)];
                model.insert(static_cast<std::size_t>(b.point), s);
                b = insertTextUndoable(testing::ropeOf(s), b);
                if (!b.undoGroupOpen)
                    newVersion();
                break;
            }
            case 2: {
                b = gotoPosition(pick(0, pointMax(b)), b);
                std::int64_t count = pick(0, 5);
                model.erase(static_cast<std::size_t>(b.point), static_cast<std::size_t>(count));
                b = deleteTextUndoable(count, b);
                if (!b.undoGroupOpen)
                    newVersion();
                break;
            }
            case 3:
                b = beginUndoGroup(b);
                break;
            case 4:
                // A group becomes one version when it is closed with an edit in it.
                if (b.undoGroupOpen && !b.undoGroup.empty())
                    newVersion();
                b = endUndoGroup(b);
                break;
            case 5:
                if (b.undoGroupOpen || current == 0)
                    continue;
                b = undo(b);
                model = versions[--current];
                break;
            case 6:
                if (b.undoGroupOpen || current + 1 == versions.size())
                    continue;
                b = redo(b);
                model = versions[++current];
                break;
            }
            ASSERT_EQ(b.text.toU32(), model);
            ASSERT_GE(b.point, 0);
            ASSERT_LE(b.point, pointMax(b));
            b.text.checkInvariants();
        }
    }
}

// Undo and redo as they read written out: one gotoPosition and one primitive per edit.
Buffer plainGo(const EditGroup &edits, Buffer b) {
    for (const Edit &e : edits) {
        std::int64_t n = ropeLength(e.editText);
        if (e.editType == EditType::Insert)
            b = deleteText(n, gotoPosition(e.editPoint - n, b));
        else
            b = gotoPosition(e.editPoint, insertText(e.editText, gotoPosition(e.editPoint, b)));
    }
    return b;
}

Buffer plainUndo(const Buffer &b) {
    if (b.undoStack.empty())
        return b;
    Buffer r = plainGo(b.undoStack.head(), b);
    r.undoStack = b.undoStack.tail();
    r.redoStack = b.redoStack.push(b.undoStack.head());
    return r;
}

Buffer plainRedo(const Buffer &b) {
    if (b.redoStack.empty())
        return b;
    Buffer r = b;
    for (const Edit &e : test::reversed(b.redoStack.head())) {
        std::int64_t n = ropeLength(e.editText);
        if (e.editType == EditType::Insert)
            r = insertText(e.editText, gotoPosition(e.editPoint - n, r));
        else
            r = deleteText(n, gotoPosition(e.editPoint, r));
    }
    r.redoStack = b.redoStack.tail();
    r.undoStack = b.undoStack.push(b.redoStack.head());
    return r;
}

std::string describe(const Buffer &b) {
    std::ostringstream out;
    out << "text \"" << b.text.toUtf8() << "\" point " << b.point << " goal " << b.goalColumn
        << " mark " << b.mark << " inserted \"" << b.lastInsertedText.toUtf8() << "\" deleted \""
        << b.lastDeletedText.toUtf8() << "\" change ";
    if (b.lastChange)
        out << b.lastChange->first << "-" << b.lastChange->second;
    out << " stacks " << b.undoStack.size() << "/" << b.redoStack.size();
    return out.str();
}

::testing::AssertionResult same(const Buffer &fast, const Buffer &plain) {
    if (fast == plain)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\n fast:  " << describe(fast) << "\n plain: " << describe(plain);
}

class Session {
public:
    explicit Session(unsigned seed) : rng_(seed) {}

    std::int64_t pick(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
    }
    RopeText text(std::int64_t maxLength) { return text(0, maxLength); }
    RopeText text(std::int64_t minLength, std::int64_t maxLength) {
        static constexpr char32_t pool[] = {U'a', U'b', U'\n', U' ', U'é', U'日', U'😀', U'\t'};
        std::u32string s;
        for (std::int64_t n = pick(minLength, maxLength); n > 0; --n)
            s += pool[pick(0, std::size(pool) - 1)];
        return testing::ropeOf(s);
    }
    // A start for a session: a few characters, and with deep, a text of many leaves after
    // them, whose tree has several levels, so that edits split and join it through inner
    // nodes. The long text is made once; each session does other things to it.
    RopeText start(bool deep, std::int64_t maxLength) {
        if (!deep)
            return text(maxLength);
        static const RopeText many = Session(0).text(100000, 120000);
        EXPECT_GE(many.depth(), 3);
        return ropeAppend(text(maxLength), many);
    }

private:
    std::mt19937 rng_;
};

// Editing sessions made of the runs typing makes (characters typed on, backspaces, Del at one
// place, typing back before what was typed), jumps between them, empty edits, groups left open
// while undoing (so later groups no longer fit the text) and marks anywhere: every undo and
// redo must give the same whole buffer as the plain replay.
TEST(BufferHistoryModel, UndoAndRedoEqualThePlainReplay) {
    for (bool deep : {false, true}) {
        for (unsigned run = 0; run < 30; ++run) {
            Session g(run);
            Buffer b = test::buf("");
            b.text = g.start(deep, 40);
            for (int step = 0; step < 300; ++step) {
                SCOPED_TRACE(::testing::Message()
                             << "deep " << deep << " run " << run << " step " << step);
                std::int64_t count = g.pick(1, 12);
                switch (g.pick(0, 13)) {
                case 0:
                case 1: // typing on, a newline and indentation now and then
                    for (; count > 0; --count)
                        b = insertTextUndoable(
                            g.pick(0, 5) == 0 ? RopeText::fromUtf8("\n  ") : g.text(1), b);
                    break;
                case 2: // backspaces
                    for (; count > 0 && b.point > 0; --count)
                        b = deleteTextUndoable(1, gotoPosition(b.point - 1, b));
                    break;
                case 3: // Del at one place, past the end too
                    for (; count > 0; --count)
                        b = deleteTextUndoable(g.pick(0, 2), b);
                    break;
                case 4: // each text typed in front of the one typed last
                    for (; count > 0; --count) {
                        RopeText t = g.text(2);
                        b = gotoPosition(b.point - ropeLength(t), insertTextUndoable(t, b));
                    }
                    break;
                case 5:
                    b = gotoPosition(g.pick(0, pointMax(b)), b);
                    break;
                case 6:
                    b.mark = g.pick(0, pointMax(b));
                    break;
                case 7:
                    b = beginUndoGroup(b);
                    break;
                case 8:
                    b = g.pick(0, 3) == 0 ? pushUndoGroup(b) : endUndoGroup(b);
                    break;
                case 9:
                    b = insertTextUndoable(RopeText(), b);
                    break;
                case 10:
                case 11: {
                    Buffer undone = undo(b);
                    ASSERT_TRUE(same(undone, plainUndo(b)));
                    b = undone;
                    break;
                }
                case 12: {
                    Buffer redone = redo(b);
                    ASSERT_TRUE(same(redone, plainRedo(b)));
                    b = redone;
                    break;
                }
                case 13: // now and then a paste longer than a leaf, next to what was typed
                    if (g.pick(0, 3) == 0)
                        b = insertTextUndoable(g.text(2000, 3000), b);
                    break;
                }
                b.text.checkInvariants();
            }
        }
    }
}

// Edit lists that need not fit the text at all, positions outside it included.
TEST(BufferHistoryModel, GoOfAnyEditsEqualsThePlainReplay) {
    for (unsigned run = 0; run < 2400; ++run) {
        bool deep = run % 6 == 5;
        SCOPED_TRACE(::testing::Message() << "run " << run);
        Session g(run);
        Buffer b = test::buf("");
        b.text = g.start(deep, 30);
        b = gotoPosition(g.pick(0, pointMax(b)), b);
        b.mark = g.pick(0, pointMax(b));
        std::vector<Edit> edits;
        std::int64_t at = g.pick(-2, pointMax(b) + 2);
        for (std::int64_t n = g.pick(0, 8); n > 0; --n) {
            Edit e{at, g.pick(0, 1) ? EditType::Insert : EditType::Delete, g.text(3)};
            std::int64_t length = ropeLength(e.editText);
            // Mostly neighbours, as undo and redo meet them, now and then anywhere.
            const std::int64_t next[] = {at, at - length, at + length, g.pick(-3, 40)};
            at = next[g.pick(0, 3)];
            edits.push_back(e);
        }
        EditGroup group = test::listOf(edits);
        Buffer undone = go(group, b);
        ASSERT_TRUE(same(undone, plainGo(group, b)));
        undone.text.checkInvariants();
        Buffer toRedo = b;
        toRedo.redoStack = List<EditGroup>{group};
        Buffer redone = redo(toRedo);
        ASSERT_TRUE(same(redone, plainRedo(toRedo)));
        redone.text.checkInvariants();
    }
}

} // namespace
} // namespace korvel
