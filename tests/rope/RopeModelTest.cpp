// Random edit sequences applied to a rope and to a plain u32string must agree at every step.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/Utf8.hpp"
#include "tests/rope/RopeModel.hpp"

namespace korvel::testing {
namespace {

std::int64_t len(const std::u32string &s) {
    return static_cast<std::int64_t>(s.size());
}

// Compares every query of the rope with the model at a few random places.
template <class C>
void expectSame(const BasicRopeText<C> &r, const std::u32string &m, std::mt19937 &rng) {
    r.checkInvariants();
    ASSERT_EQ(r.toU32(), m);
    ASSERT_EQ(r.length(), len(m));
    ASSERT_EQ(r.byteSize(), static_cast<std::int64_t>(utf8Encode(m).size()));
    ASSERT_EQ(r.newlines(), modelNewlinesBefore(m, len(m)));
    std::uniform_int_distribution<std::int64_t> offset(-2, len(m) + 2);
    std::uniform_int_distribution<std::int64_t> line(-1, r.newlines() + 2);
    for (int i = 0; i < 4; ++i) {
        std::int64_t o = offset(rng);
        char32_t expected = o >= 0 && o < len(m) ? m[static_cast<std::size_t>(o)] : 0;
        ASSERT_EQ(r.at(o), expected) << "at " << o;
        ASSERT_EQ(r.newlinesBefore(o), modelNewlinesBefore(m, o)) << "newlinesBefore " << o;
        std::int64_t l = line(rng);
        ASSERT_EQ(r.lineStart(l), modelLineStart(m, l)) << "lineStart " << l;
        ASSERT_EQ(r.toUtf8(o, o + 5), utf8Encode(sliceOf(m, o, o + 5)));
    }
    // Walk to both ends from one place, then back, crossing every leaf boundary twice.
    std::int64_t start = std::clamp<std::int64_t>(offset(rng), 0, len(m));
    typename BasicRopeText<C>::Iter it(r, start);
    std::u32string fwd, back;
    while (it.hasNext()) {
        ASSERT_EQ(it.peek(), m[static_cast<std::size_t>(it.offset())]);
        fwd.push_back(it.next());
    }
    ASSERT_EQ(it.peek(), U'\0');
    while (it.hasPrev())
        back.push_back(it.prev());
    ASSERT_EQ(it.offset(), 0);
    ASSERT_EQ(fwd, sliceOf(m, start, len(m)));
    ASSERT_EQ(std::u32string(back.rbegin(), back.rend()), m);
    // Runs skipped in place, across leaves, then the walk going on from where they end.
    auto inRun = [](char32_t c) { return c != U'\n' && c != U'z'; };
    const std::int64_t from = std::clamp<std::int64_t>(offset(rng), 0, len(m));
    std::int64_t runEnd = from;
    while (runEnd < len(m) && inRun(m[static_cast<std::size_t>(runEnd)]))
        ++runEnd;
    std::int64_t runStart = from;
    while (runStart > 0 && inRun(m[static_cast<std::size_t>(runStart - 1)]))
        --runStart;
    typename BasicRopeText<C>::Iter ahead(r, from);
    ASSERT_EQ(ahead.skipForward(inRun), runEnd - from);
    ASSERT_EQ(ahead.offset(), runEnd);
    ASSERT_EQ(ahead.peek(), runEnd < len(m) ? m[static_cast<std::size_t>(runEnd)] : U'\0');
    if (ahead.hasPrev()) {
        ASSERT_EQ(ahead.prev(), m[static_cast<std::size_t>(runEnd - 1)]);
    }
    typename BasicRopeText<C>::Iter behind(r, from);
    ASSERT_EQ(behind.skipBackward(inRun), from - runStart);
    ASSERT_EQ(behind.offset(), runStart);
    if (behind.hasNext()) {
        ASSERT_EQ(behind.next(), m[static_cast<std::size_t>(runStart)]);
    }
    if (runStart > 0) {
        typename BasicRopeText<C>::Iter again(r, runStart);
        ASSERT_EQ(again.prev(), m[static_cast<std::size_t>(runStart - 1)]);
    }
}

// Raises deepest to the greatest tree depth seen, so callers can tell that deep trees
// were exercised.
template <class C>
void runEdits(unsigned seed, int steps, int &deepest, std::size_t initial = 200,
              std::int64_t cap = 700) {
    using Text = BasicRopeText<C>;
    std::mt19937 rng(seed);
    std::u32string m = randomText(rng, initial);
    Text r = ropeOf<C>(m);
    expectSame(r, m, rng);
    auto notNewline = [](char32_t c) { return c != U'\n'; };
    // Earlier versions must survive every later edit unchanged.
    std::vector<std::pair<Text, std::u32string>> versions;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        std::uniform_int_distribution<std::int64_t> offset(-2, len(m) + 2);
        std::int64_t a = offset(rng), b = offset(rng);
        switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
        case 0: { // insert as the editor does: split, append, append
            std::u32string s = randomText(rng, 12);
            auto [before, after] = splitRopeAt(a, r);
            r = ropeAppend(ropeAppend(before, ropeOf<C>(s)), after);
            m.insert(static_cast<std::size_t>(std::clamp<std::int64_t>(a, 0, len(m))), s);
            break;
        }
        case 1: // delete [a, b)
            r = ropeAppend(ropeTake(a, r), ropeDrop(std::max(a, b), r));
            m = sliceOf(m, 0, a) + sliceOf(m, std::max(a, b), len(m));
            break;
        case 2: { // split after a line, then swap the parts
            std::int64_t k = std::uniform_int_distribution<std::int64_t>(-2, r.newlines() + 1)(rng);
            auto [first, rest] = splitRopeAfterLine(k, r);
            std::int64_t cut = k < 0 ? 0 : modelLineStart(m, k + 1);
            if (k >= r.newlines())
                cut = len(m);
            ASSERT_EQ(first.toU32(), sliceOf(m, 0, cut));
            ASSERT_EQ(rest.toU32(), sliceOf(m, cut, len(m)));
            first.checkInvariants();
            rest.checkInvariants();
            r = ropeAppend(rest, first);
            m = sliceOf(m, cut, len(m)) + sliceOf(m, 0, cut);
            break;
        }
        case 3: { // slices share nodes and leave the source intact
            Text s = ropeSlice(a, b, r);
            s.checkInvariants();
            ASSERT_EQ(s.toU32(), sliceOf(m, a, b));
            break;
        }
        case 4: { // join with a separately built text, on either side
            std::u32string s = randomText(rng, 120);
            Text other = ropeOf<C>(s);
            bool left = a % 2 == 0;
            r = left ? ropeAppend(other, r) : ropeAppend(r, other);
            m = left ? s + m : m + s;
            break;
        }
        case 5: {
            std::size_t nl = m.find(U'\n');
            ASSERT_EQ(ropeTakeWhile(notNewline, r).toU32(), m.substr(0, nl));
            std::size_t last = m.rfind(U'\n');
            ASSERT_EQ(ropeTakeWhileEnd(notNewline, r).toU32(),
                      last == std::u32string::npos ? m : m.substr(last + 1));
            break;
        }
        case 6: { // spliced back together from its pieces and new ones, as undo and redo do
            std::vector<Text> parts;
            std::u32string joined;
            std::int64_t from = 0;
            while (from < len(m)) {
                std::int64_t to = from + std::uniform_int_distribution<std::int64_t>(0, 90)(rng);
                parts.push_back(ropeSlice(from, to, r));
                joined += sliceOf(m, from, to);
                from = to;
                std::u32string s = randomText(rng, 3);
                parts.push_back(ropeOf<C>(s));
                joined += s;
            }
            r = ropeConcat(parts);
            m = joined;
            break;
        }
        }
        if (len(m) > cap) { // keep texts small so the model checks stay cheap
            r = ropeDrop(cap / 2, r);
            m = sliceOf(m, cap / 2, len(m));
        }
        expectSame(r, m, rng);
        deepest = std::max(deepest, r.depth());
        if (step % 10 == 0)
            versions.emplace_back(r, m);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    for (const auto &[rope, model] : versions) {
        rope.checkInvariants();
        ASSERT_EQ(rope.toU32(), model);
    }
}

TEST(RopeModel, RandomEditsAgreeWithPlainStringUnderTinyNodes) {
    forEachCapacity(TinyCapacities{}, [&]<class C>() {
        SCOPED_TRACE("leafMax " + std::to_string(C::leafMax));
        int deepest = 0;
        for (unsigned seed = 1; seed <= 12 && !HasFatalFailure(); ++seed)
            runEdits<C>(seed, 150, deepest);
        EXPECT_GE(deepest, 4);
    });
}

TEST(RopeModel, RandomEditsAgreeWithPlainStringUnderDefaultNodes) {
    int deepest = 0;
    for (unsigned seed = 100; seed < 104; ++seed) {
        runEdits<DefaultCapacities>(seed, 60, deepest, 40000, 60000); // leaves of the real size
        if (HasFatalFailure())
            return;
    }
    EXPECT_GE(deepest, 3);
}

// Pieces built apart, as the file reader builds them, and joined: short pieces and short last
// leaves of a piece make the joins mend leaves at every seam.
TEST(RopeModel, PiecesBuiltApartJoinIntoOneText) {
    forEachCapacity(TinyCapacities{}, [&]<class C>() {
        SCOPED_TRACE("leafMax " + std::to_string(C::leafMax));
        std::mt19937 rng(C::leafMax);
        for (int run = 0; run < 300 && !HasFatalFailure(); ++run) {
            std::vector<BasicRopePiece<C>> pieces;
            std::u32string m;
            for (int k = std::uniform_int_distribution<int>(0, 6)(rng); k > 0; --k) {
                std::u32string s = randomText(rng, 40);
                pieces.push_back(BasicRopePiece<C>::fromValidUtf8(utf8Encode(s)));
                m += s;
            }
            BasicRopeText<C> r = ropeFromPieces(std::move(pieces));
            r.checkInvariants();
            ASSERT_EQ(r.toU32(), m) << "run " << run;
        }
    });
}

TEST(RopeModel, LongRunsOfSingleCharacterEditsKeepTheTreeShallow) {
    using C = RopeCapacities<15, 5, 4, 2>;
    using Text = BasicRopeText<C>;
    std::mt19937 rng(7);
    std::u32string m = randomText(rng, 6000);
    Text r = ropeOf<C>(m);
    for (int step = 0; step < 100000; ++step) {
        std::int64_t at = std::uniform_int_distribution<std::int64_t>(0, len(m))(rng);
        if (step % 3 == 2 && at < len(m)) {
            r = ropeAppend(ropeTake(at, r), ropeDrop(at + 1, r));
            m.erase(static_cast<std::size_t>(at), 1);
        } else {
            char32_t c = m.empty() ? U'x' : m[static_cast<std::size_t>(at) % m.size()];
            auto [before, after] = splitRopeAt(at, r);
            r = ropeAppend(ropeAppend(before, Text::fromChar(c)), after);
            m.insert(static_cast<std::size_t>(at), 1, c);
        }
    }
    r.checkInvariants();
    EXPECT_EQ(r.toU32(), m);
    // Every inner node below the root has at least childMin children and every leaf at
    // least leafMin bytes, which bounds the depth by the logarithm of the size.
    double leaves = static_cast<double>(r.byteSize()) / static_cast<double>(C::leafMin);
    EXPECT_LE(r.depth(), 2 + static_cast<int>(std::log(leaves) / std::log(C::childMin)));
}

} // namespace
} // namespace korvel::testing
