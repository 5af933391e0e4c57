// Composition of one frame. Only the visible part of the text is read: every figure
// comes from the rope's cached counts, every drawn line from a slice of it.
#include "app/Screen.hpp"

#include "platform/text/TextUtil.hpp"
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

TermImage lineNumberColumn(const EditorState &s) {
    if (!s._esOptions._optShowLineNumbers)
        return voidImage();
    const Buffer &b = currentBuffer(s);
    const std::size_t digits = static_cast<std::size_t>(decimalDigits(newlineCount(b.text)));
    const auto [top, end] = visibleLines(b);
    std::vector<TermImage> rows;
    for (std::int64_t line = top; line < end; ++line) {
        std::string number = std::to_string(line + 1);
        if (number.size() < digits)
            number.insert(0, digits - number.size(), ' ');
        rows.push_back(textImage(defaultAttr(), number));
    }
    return stacked(rows);
}

// Each line is drawn from its own buffer offset, so the highlight below a line cut at
// the window's width still lands on the characters the ranges name.
TermImage textArea(const EditorState &s) {
    const Buffer &b = currentBuffer(s);
    const RopeText &text = b.text;
    const std::int64_t width = b.window.width;
    const auto [top, end] = visibleLines(b);
    if (top == end)
        return drawText(RopeText(), text.lineStart(top), {}, {}, width);
    const std::int64_t lastNewline = newlineCount(text);
    const std::int64_t from = text.lineStart(top);
    const std::int64_t to = end <= lastNewline ? text.lineStart(end) : ropeLength(text);
    const auto ranges = meeting(b.selectionRanges, from, to);
    const auto spans = meeting(b.colorSpans, from, to);
    std::vector<TermImage> rows;
    std::string utf8;
    for (std::int64_t line = top; line < end; ++line) {
        const std::int64_t start = text.lineStart(line);
        const std::int64_t lineEnd =
            line < lastNewline ? text.lineStart(line + 1) - 1 : ropeLength(text);
        const std::int64_t cut = std::min(lineEnd, start + std::max<std::int64_t>(width, 0));
        utf8 = text.toUtf8(start, cut);
        utf8 += '\n'; // an empty line still gives its row of blanks
        rows.push_back(drawText(RopeText::fromValidUtf8(utf8), start, ranges, spans, width));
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
