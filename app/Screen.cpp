// Composition of one frame. Only the visible part of the text is read: every figure
// comes from the rope's cached counts, every drawn line from a slice of it.
#include "app/Screen.hpp"

#include "platform/text/TextUtil.hpp"
#include "platform/text/Utf8.hpp"
#include "src/TermDraw.hpp"
#include "src/Widget.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace korvel {

namespace {

struct PointPlace {
    std::int64_t line = 0;
    std::int64_t column = 0;
};

PointPlace placeOf(const Buffer &b) {
    std::int64_t line = b.text.newlinesBefore(b.point);
    return PointPlace{line, b.point - b.text.lineStart(line)};
}

std::int64_t decimalDigits(std::int64_t value) {
    std::int64_t digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

// The visible line indices: [top, end).
std::pair<std::int64_t, std::int64_t> visibleLines(const Buffer &b) {
    std::int64_t lines = newlineCount(b.text) + 1;
    std::int64_t top = std::max<std::int64_t>(b.window.top, 0);
    if (b.window.height <= 0 || top >= lines)
        return {top, top};
    return {top, std::min(lines, top + b.window.height)};
}

template <class T>
std::vector<T> meeting(const std::vector<T> &ranges, std::int64_t from, std::int64_t to) {
    std::vector<T> kept;
    for (const T &r : ranges)
        if (std::get<0>(r) < to && std::get<1>(r) > from)
            kept.push_back(r);
    return kept;
}

TermImage stacked(const std::vector<TermImage> &rows) {
    TermImage image = voidImage();
    for (const TermImage &row : rows)
        image = aboveImages(image, row);
    return image;
}

std::string optionMarks(const Options &o) {
    std::string layout =
        o._optKeyboardLayout == KeyboardLayout::Qwerty ? "\U0001F160 " : "\U0001F153 ";
    std::string newline = o._optEnableSmartNewline ? "\u27A5 " : "";
    std::string startOfLine = o._optEnableSmartStartOfLine ? "\u2B60" : "\u2B70";
    return formatPrintf("%s%s%s", {layout, newline, startOfLine});
}

} // namespace

const TextAttr &statusAttr() {
    static const TextAttr a = withBackground(defaultAttr(), paletteColor(200, 200, 200));
    return a;
}

const TextAttr &statusBoldAttr() {
    static const TextAttr a = withStyle(statusAttr(), kBold);
    return a;
}

std::int64_t numberColumnWidth(const EditorState &s) {
    if (!s._esOptions._optShowLineNumbers)
        return 0;
    return decimalDigits(newlineCount(currentBuffer(s).text)) + 1;
}

TextAreaLines textAreaLines(const Buffer &b) {
    const RopeText &text = b.text;
    const auto [top, end] = visibleLines(b);
    // A final newline ends the last line; the empty line after it is not drawn.
    const bool endsWithNewline = text.at(ropeLength(text) - 1) == U'\n';
    const std::int64_t drawable = newlineCount(text) + (endsWithNewline ? 0 : 1);
    return {top, std::max(top, std::min(end, drawable)), std::max<std::int64_t>(b.window.width, 0)};
}

TermImage lineNumberColumn(const EditorState &s) {
    if (!s._esOptions._optShowLineNumbers)
        return voidImage();
    const Buffer &b = currentBuffer(s);
    const std::int64_t digits = decimalDigits(newlineCount(b.text));
    const auto [top, end] = visibleLines(b);
    // All the rows in one leaf: one allocation for the column instead of two per row.
    std::string rows;
    char field[24];
    for (std::int64_t line = top; line < end; ++line) {
        // Right-aligned in `digits` characters; a longer number is drawn whole.
        const std::int64_t width = std::max(digits, decimalDigits(line + 1));
        std::int64_t i = width;
        std::int64_t number = line + 1;
        do {
            field[--i] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (i > 0)
            field[--i] = ' ';
        rows.append(field, static_cast<std::size_t>(width));
        rows += '\n';
    }
    return paddedTextRows(defaultAttr(), std::move(rows), 0);
}

namespace {

// The visible lines of a buffer, each cut to the window's width, joined by "\n".
struct VisibleText {
    std::string utf8;
    std::vector<std::size_t> byteEnds; // end of each line in utf8
    bool cut = false;                  // some line was longer than the width
};

// The lines [top, end) of the text, which span text[from, to). When that stretch is about
// as small as what is drawn, it is copied once and cut in place; otherwise (some line is
// very long) each line is sliced to its drawn part, so the cost never follows the length
// of a line.
VisibleText visibleText(const RopeText &text, std::int64_t top, std::int64_t end, std::int64_t from,
                        std::int64_t to, std::int64_t width) {
    const std::int64_t cells = std::max<std::int64_t>(width, 0);
    VisibleText v;
    if (to - from <= (end - top) * (cells + 1)) {
        std::string all = text.toUtf8(from, to);
        // A line has no more characters than bytes: only a longer one may need a cut. When
        // none does, the copy is the drawn text as it stands.
        std::size_t i = 0;
        bool fits = true;
        for (std::int64_t line = top; line < end && fits; ++line) {
            const std::size_t lineEnd = std::min(all.find('\n', i), all.size());
            fits = static_cast<std::int64_t>(lineEnd - i) <= cells;
            v.byteEnds.push_back(lineEnd);
            i = lineEnd + 1;
        }
        if (fits) {
            if (!all.empty() && all.back() == '\n')
                all.pop_back();
            v.utf8 = std::move(all);
            return v;
        }
        v.byteEnds.clear();
        v.utf8.reserve(all.size());
        i = 0;
        for (std::int64_t line = top; line < end; ++line) {
            if (line > top)
                v.utf8 += '\n';
            std::size_t lineEnd = std::min(all.find('\n', i), all.size());
            const std::string_view bytes(all.data() + i, lineEnd - i);
            std::size_t kept = bytes.size();
            if (static_cast<std::int64_t>(bytes.size()) > cells)
                kept = utf8ByteOffset(bytes, cells);
            v.utf8.append(bytes.substr(0, kept));
            v.cut = v.cut || kept < bytes.size();
            v.byteEnds.push_back(v.utf8.size());
            i = lineEnd + 1;
        }
        return v;
    }
    // The short lines at the top still come from one copy of as much text as the drawn part
    // can hold; from the first long line on, each line is found and sliced on its own.
    const std::string head = text.toUtf8(from, std::min(to, from + (end - top) * (cells + 1)));
    std::int64_t line = top;
    std::int64_t start = from;
    for (std::size_t i = 0; line < end; ++line) {
        const std::size_t newline = head.find('\n', i);
        if (newline == std::string::npos)
            break;
        const std::string_view bytes(head.data() + i, newline - i);
        const std::int64_t chars = utf8Length(bytes);
        if (chars > cells)
            break;
        if (line > top)
            v.utf8 += '\n';
        v.utf8.append(bytes);
        v.byteEnds.push_back(v.utf8.size());
        start += chars + 1;
        i = newline + 1;
    }
    const std::int64_t lastNewline = newlineCount(text);
    for (; line < end; ++line) {
        const std::int64_t next =
            line < lastNewline ? text.lineStart(line + 1) : ropeLength(text) + 1;
        const std::int64_t length = next - 1 - start;
        if (line > top)
            v.utf8 += '\n';
        v.utf8 += text.toUtf8(start, start + std::min(length, cells));
        v.byteEnds.push_back(v.utf8.size());
        v.cut = v.cut || length > cells;
        start = next;
    }
    return v;
}

} // namespace

TermImage textArea(const EditorState &s) {
    const Buffer &b = currentBuffer(s);
    const RopeText &text = b.text;
    const std::int64_t width = b.window.width;
    const auto [top, end, cut] = textAreaLines(b);
    if (top == end)
        return drawUtf8Text(std::string(), text.lineStart(top), {}, {}, width);
    const std::int64_t from = text.lineStart(top);
    const std::int64_t to = end <= newlineCount(text) ? text.lineStart(end) : ropeLength(text);
    const auto ranges = b.selectionRanges.meeting(from, to);
    const auto spans = meeting(b.colorSpans, from, to);
    VisibleText v = visibleText(text, top, end, from, to, cut);
    if (!v.cut || (ranges.empty() && spans.empty()))
        return drawUtf8Text(std::move(v.utf8), from, ranges, spans, width);
    // Below a cut line one call would shift every offset by the characters cut, so each
    // line is drawn from its own buffer offset and the highlight stays on its characters.
    std::vector<TermImage> rows;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < v.byteEnds.size(); ++i) {
        std::string line = v.utf8.substr(begin, v.byteEnds[i] - begin) + "\n";
        const std::int64_t start = text.lineStart(top + static_cast<std::int64_t>(i));
        rows.push_back(drawUtf8Text(std::move(line), start, ranges, spans, width));
        begin = v.byteEnds[i] + 1;
    }
    return stacked(rows);
}

TermImage modeBadge(const EditorState &s) {
    std::string badge;
    CellColor colour = blue;
    switch (s._esMode) {
    case EditorMode::Command:
        badge = "C";
        break;
    case EditorMode::Editing:
        badge = "E";
        colour = green;
        break;
    case EditorMode::Selection:
        badge = s.esSelection && s.esSelection->sMode == SelectionMode::LineWise ? "SL" : "S";
        colour = yellow;
        break;
    case EditorMode::Interactive:
        badge = s.esDialog ? s.esDialog->dTag : "";
        colour = magenta;
        break;
    case EditorMode::Error:
        badge = "Error";
        colour = red;
        break;
    }
    return textImage(withForeground(statusBoldAttr(), colour), badge);
}

TermImage statusLine(const EditorState &s) {
    const Buffer &b = currentBuffer(s);
    const PointPlace place = placeOf(b);
    const TermImage open = textImage(statusBoldAttr(), "[");
    const TermImage badge = modeBadge(s);
    const TermImage close = textImage(statusBoldAttr(), "] ");
    const std::string bufferPart = formatPrintf(
        "%s%s (%s)", {b.name, std::string(b.modified ? "+" : " "), b.path.value_or("no path")});
    const std::string positionPart = formatPrintf(
        "%d:%d %s %s", {place.column, place.line, optionMarks(s._esOptions), b.encoding});
    const std::int64_t fill = b.window.width - (widthOf(open) + widthOf(badge) + widthOf(close)) -
                              textColumns(bufferPart) - textColumns(positionPart);
    TermImage line = besideImages(besideImages(open, badge), close);
    line = besideImages(line, textImage(statusAttr(), bufferPart));
    if (fill > 0)
        line = besideImages(line, fillImage(statusAttr(), U' ', fill, 1));
    return besideImages(line, textImage(statusAttr(), positionPart));
}

TermImage dialogLine(const EditorState &s) {
    if (s._esError)
        return textImage(defaultAttr(), s._esError->text());
    if (s.esDialog)
        return textImage(defaultAttr(), s.esDialog->dPrompt + s.esDialog->dText);
    return textImage(defaultAttr(), std::string_view());
}

TermPicture composeFrame(const EditorState &s) {
    const std::int64_t height = rawScreenHeight();
    TermPicture picture;
    picture.cursor = TermPicture::Cursor::NoCursor;
    picture.layers.reserve(4);
    picture.layers.push_back(renderTestWidget());
    picture.layers.push_back(lineNumberColumn(s));
    picture.layers.push_back(shiftImage(numberColumnWidth(s), 0, textArea(s)));
    picture.layers.push_back(aboveImages(shiftImage(0, height - 2, statusLine(s)), dialogLine(s)));
    return picture;
}

std::pair<std::int64_t, std::int64_t> cursorPosition(const EditorState &s) {
    const Buffer &b = currentBuffer(s);
    const PointPlace place = placeOf(b);
    return {place.column + numberColumnWidth(s), place.line - b.window.top};
}

} // namespace korvel
