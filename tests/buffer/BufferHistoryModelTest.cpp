// Random runs of edits, groups, undo and redo against a list of whole-text versions.
#include "tests/buffer/BufferTestUtil.hpp"

#include "platform/text/Utf8.hpp"

#include <random>

namespace korvel {
namespace {

TEST(BufferHistoryModel, UndoAndRedoWalkTheVersionsOfTheText) {
    // The fixed seed makes a failing run and step repeatable.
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
        // A new version discards those after the current one, just as a new edit makes undone
        // edits unreachable for redo.
        auto newVersion = [&] {
            versions.resize(current + 1);
            versions.push_back(model);
            ++current;
        };
        for (int step = 0; step < 200; ++step) {
            SCOPED_TRACE(testing::Message() << "run " << run << " step " << step);
            switch (pick(0, 6)) {
            case 0:
            case 1: {
                b = gotoPosition(pick(0, pointMax(b)), b);
                std::u32string s;
                // The string may be empty. Such an insertion still counts as a version, so one
                // undo has to step over it without changing the text.
                for (std::int64_t n = pick(0, 4); n > 0; --n)
                    s += alphabet[pick(0, 6)];
                model.insert(static_cast<std::size_t>(b.point), s);
                b = insertTextUndoable(RopeText::fromCodePoints(s), b);
                // Outside a group each edit is a version of its own; inside one, the version waits
                // until the group is closed.
                if (!b.undoGroupOpen)
                    newVersion();
                break;
            }
            case 2: {
                b = gotoPosition(pick(0, pointMax(b)), b);
                std::int64_t count = pick(0, 5);
                // std::u32string::erase cuts a count that is too large down to what remains, which
                // is how deletion in the buffer is expected to behave. The offset cannot pass the
                // end, since it was picked up to pointMax.
                model.erase(static_cast<std::size_t>(b.point), static_cast<std::size_t>(count));
                b = deleteTextUndoable(count, b);
                if (!b.undoGroupOpen)
                    newVersion();
                break;
            }
            case 3:
                // This may hit a group that is already open; the model expects no new version from
                // it.
                b = beginUndoGroup(b);
                break;
            case 4:
                // A group becomes one version when it is closed with an edit in it.
                if (b.undoGroupOpen && !b.undoGroup.empty())
                    newVersion();
                b = endUndoGroup(b);
                break;
            case 5:
                // Undo is tried when no group is open and an older version exists. Otherwise
                // nothing changes, and continue also skips the checks below.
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
            // ASSERT stops at the first difference, because later steps would build on a text that
            // no longer matches the model.
            ASSERT_EQ(b.text.toU32(), model);
            ASSERT_GE(b.point, 0);
            ASSERT_LE(b.point, pointMax(b));
            b.text.checkInvariants();
        }
    }
}

} // namespace
} // namespace korvel
