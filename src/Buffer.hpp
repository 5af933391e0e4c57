// The text buffer: one open text with its point, window, file data and editing history,
// the operations on it, and the list of open buffers.
#pragma once

#include "platform/image/Color.hpp"
#include "platform/rope/RopeText.hpp"
#include "platform/text/List.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace korvel {

struct Window {
    std::int64_t top = 0;    // first visible line
    std::int64_t width = 0;  // columns available to the text
    std::int64_t height = 0; // text rows; also the page size
    bool operator==(const Window&) const = default;
};

enum class EditType { Insert, Delete };

struct Edit {
    std::int64_t editPoint = 0; // Insert: just after the text; Delete: where it was removed
    EditType editType = EditType::Insert;
    RopeText editText;
    bool operator==(const Edit&) const = default;
};

using ColorSpan = std::tuple<std::int64_t, std::int64_t, CellColor>;
using Range = std::pair<std::int64_t, std::int64_t>;
using EditGroup = List<Edit>; // newest edit first

// An immutable list of ranges, shared between copies of a buffer (a state is copied several
// times per key). Ordered by start and never overlapping, so their ends are ordered too.
class RangeList {
public:
    RangeList() = default;
    RangeList(std::vector<Range> ranges)
        : ranges_(ranges.empty() ? nullptr
                                 : std::make_shared<const std::vector<Range>>(std::move(ranges))) {}
    RangeList(std::initializer_list<Range> ranges) : RangeList(std::vector<Range>(ranges)) {}

    [[nodiscard]] const std::vector<Range>& get() const {
        static const std::vector<Range> none;
        return ranges_ ? *ranges_ : none;
    }
    operator const std::vector<Range>&() const { return get(); }
    [[nodiscard]] bool empty() const { return !ranges_; }
    [[nodiscard]] std::size_t size() const { return get().size(); }
    [[nodiscard]] auto begin() const { return get().begin(); }
    [[nodiscard]] auto end() const { return get().end(); }
    [[nodiscard]] const Range& operator[](std::size_t i) const { return get()[i]; }

    // The ranges that share a position with [from, to), found by binary search.
    [[nodiscard]] std::vector<Range> meeting(std::int64_t from, std::int64_t to) const {
        const std::vector<Range>& all = get();
        auto first = std::partition_point(all.begin(), all.end(),
                                          [from](const Range& r) { return r.second <= from; });
        auto last = std::partition_point(first, all.end(),
                                         [to](const Range& r) { return r.first < to; });
        return {first, last};
    }

    friend bool operator==(const RangeList& a, const RangeList& b) {
        return a.ranges_ == b.ranges_ || a.get() == b.get();
    }
    friend bool operator==(const RangeList& a, const std::vector<Range>& b) { return a.get() == b; }

private:
    std::shared_ptr<const std::vector<Range>> ranges_;
};

struct Buffer {
    RopeText text;
    std::string encoding;
    std::int64_t point = 0;
    std::int64_t goalColumn = 0;
    std::string name;
    std::optional<std::string> path;
    bool modified = false;
    Window window;
    std::vector<ColorSpan> colorSpans;
    RangeList selectionRanges;
    RopeText lastInsertedText;
    RopeText lastDeletedText;
    std::optional<Range> lastChange;
    std::int64_t mark = 0;
    bool undoGroupOpen = false;
    EditGroup undoGroup;
    List<EditGroup> undoStack; // newest group first
    List<EditGroup> redoStack;
    bool operator==(const Buffer&) const = default;
};

struct BufferZipper {
    List<Buffer> bzBefore; // nearest first
    Buffer bzAt;
    List<Buffer> bzAfter; // nearest first
    bool operator==(const BufferZipper&) const = default;
};

// Constants; the window is sized once from the screen at first use.
[[nodiscard]] const std::string& defaultEncoding(); // "UTF-8"
[[nodiscard]] const std::string& untitledName();    // "Untitled"
[[nodiscard]] const Window& defaultWindow();
[[nodiscard]] const Buffer& newBuffer();
[[nodiscard]] const BufferZipper& initialBufferZipper();

// Composable field accessors: read with get, replace in a copy with set.
template <class R, class F> struct FieldLens {
    F R::*member;
    [[nodiscard]] const F& get(const R& r) const { return r.*member; }
    [[nodiscard]] R set(R r, F v) const {
        r.*member = std::move(v);
        return r;
    }
    [[nodiscard]] R over(R r, const std::function<F(F)>& f) const {
        r.*member = f(std::move(r.*member));
        return r;
    }
};
inline constexpr FieldLens<Buffer, std::optional<std::string>> pathLens{&Buffer::path};
inline constexpr FieldLens<Buffer, bool> modifiedLens{&Buffer::modified};
inline constexpr FieldLens<BufferZipper, Buffer> bzAtLens{&BufferZipper::bzAt};

// Geometry. Any position is accepted (see the clamping of each).
[[nodiscard]] std::int64_t pointMax(const Buffer& b);
[[nodiscard]] std::int64_t pointLineAt(std::int64_t offset, const RopeText& t);
[[nodiscard]] std::int64_t pointLine(const Buffer& b);
[[nodiscard]] std::int64_t startOfLineAt(std::int64_t offset, const RopeText& t);
[[nodiscard]] std::int64_t startOfLine(const Buffer& b);
[[nodiscard]] std::int64_t endOfLineAt(std::int64_t offset, const RopeText& t);
[[nodiscard]] std::int64_t endOfLine(const Buffer& b);
[[nodiscard]] std::int64_t lineLengthAt(std::int64_t offset, const RopeText& t);
[[nodiscard]] std::int64_t columnAt(std::int64_t offset, const RopeText& t);
[[nodiscard]] std::int64_t pointColumn(const Buffer& b);
[[nodiscard]] std::int64_t lineIndent(const Buffer& b);
[[nodiscard]] RopeText currentLine(const Buffer& b);
[[nodiscard]] char32_t charAt(std::int64_t offset, const RopeText& t);

// Editing primitives.
[[nodiscard]] Buffer insertText(const RopeText& s, const Buffer& b);
[[nodiscard]] Buffer deleteText(std::int64_t count, const Buffer& b);
// insertText and deleteText with the point first set to `at`, leaving goalColumn as it was:
// a replay of many edits sets it once, from its last step.
[[nodiscard]] Buffer insertTextAt(std::int64_t at, const RopeText& s, Buffer b);
[[nodiscard]] Buffer deleteTextAt(std::int64_t at, std::int64_t count, Buffer b);
[[nodiscard]] Buffer insertTextUndoable(const RopeText& s, const Buffer& b);
[[nodiscard]] Buffer deleteTextUndoable(std::int64_t count, const Buffer& b);
[[nodiscard]] Buffer cleanupWhitespace(const Buffer& b);
// The blanks that cleanupWhitespace removes: space, TAB, CR, VT, FF (never a newline).
inline constexpr std::array<char32_t, 5> whitespaceChars{U' ', U'\t', U'\r', U'\v', U'\f'};
[[nodiscard]] bool isWhitespaceChar(char32_t c);

// Undo groups, undo and redo, and two small setters.
[[nodiscard]] Buffer setMark(const Buffer& b);
[[nodiscard]] Buffer clearSelectionRanges(const Buffer& b);
[[nodiscard]] Buffer beginUndoGroup(const Buffer& b);
[[nodiscard]] Buffer recordEdit(EditType kind, const Buffer& b);
[[nodiscard]] Buffer pushUndoGroup(const Buffer& b);
[[nodiscard]] Buffer endUndoGroup(const Buffer& b);
[[nodiscard]] Buffer commitUndoGroup(const Buffer& b);
[[nodiscard]] Buffer go(const EditGroup& edits, const Buffer& b);
[[nodiscard]] Buffer undo(const Buffer& b);
[[nodiscard]] Buffer redo(const Buffer& b);

// Bracket pairs: (start of the opening character, one past the closing one).
[[nodiscard]] std::optional<Range> findPairAt(char32_t open, char32_t close, std::int64_t offset,
                                              const RopeText& t);
[[nodiscard]] std::optional<Range> findPair(char32_t open, char32_t close, const Buffer& b);

// Positional motions.
[[nodiscard]] Buffer updateColumn(const Buffer& b);
[[nodiscard]] Buffer moveStartOfLine(bool smart, const Buffer& b);
[[nodiscard]] Buffer moveStartOfText(const Buffer& b);
[[nodiscard]] Buffer moveEndOfText(const Buffer& b);
[[nodiscard]] Buffer gotoPosition(std::int64_t offset, const Buffer& b);
[[nodiscard]] Buffer gotoLine(std::int64_t line, const Buffer& b);
[[nodiscard]] Buffer moveEndOfLine(const Buffer& b);

// Vertical and word motions, paging and window scrolling.
[[nodiscard]] Window scrollToLine(std::int64_t line, const Window& w);
[[nodiscard]] Buffer showPoint(const Buffer& b);
[[nodiscard]] Buffer redisplay(const Buffer& b);
template <class T, class Step> [[nodiscard]] T repeat(std::int64_t count, Step step, T value) {
    for (std::int64_t i = 0; i < count; ++i) value = step(value);
    return value;
}
[[nodiscard]] Buffer moveLeft(const Buffer& b);
[[nodiscard]] Buffer moveRight(const Buffer& b);
[[nodiscard]] Buffer moveUp(const Buffer& b);
[[nodiscard]] Buffer moveDown(const Buffer& b);
[[nodiscard]] Buffer pageUp(const Buffer& b);
[[nodiscard]] Buffer pageDown(const Buffer& b);
[[nodiscard]] Buffer moveWordRight(const Buffer& b);
[[nodiscard]] Buffer moveWordLeft(const Buffer& b);

// Buffer list.
[[nodiscard]] BufferZipper addBuffer(const Buffer& b, const BufferZipper& z);
[[nodiscard]] BufferZipper nextBuffer(const BufferZipper& z);
[[nodiscard]] BufferZipper previousBuffer(const BufferZipper& z);
[[nodiscard]] BufferZipper closeBuffer(const BufferZipper& z);

// Loading; throws IoFailure when the file cannot be opened or read.
[[nodiscard]] Buffer loadBuffer(const std::string& path);
[[nodiscard]] std::vector<Buffer> loadBuffers(const std::vector<std::string>& paths);

} // namespace korvel
