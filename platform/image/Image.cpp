// Building terminal images: leaves, joins and shifts, each with its size cached.
#include "platform/image/ImageNode.hpp"
#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <cstring>

namespace korvel {
namespace {

// Builds immutable images as trees of shared nodes: leaves hold text or cells, while joins and
// shifts point at existing nodes without copying them. Each builder fills a local node, computes
// its size from its content or its children's cached sizes, and hands it here to be frozen. An
// image with no node is the empty one, and the joins return the other side unchanged when they
// meet it.
TermImage make(ImageNode node) {
    return TermImage(std::make_shared<const ImageNode>(std::move(node)));
}

} // namespace

// Children that only this node holds move to a list instead of being destroyed in place. Each node
// taken from the list gives up its own children before it goes out of scope, so its destructor
// finds none and the call depth stays constant however long the chain.
ImageNode::~ImageNode() {
    std::vector<std::shared_ptr<const ImageNode>> pending;
    auto release = [&pending](std::shared_ptr<const ImageNode> &child) {
        // Only a child no other image shares would be freed now; the rest stay.
        if (child && child.use_count() == 1)
            pending.push_back(std::move(child));
        child.reset();
    };
    release(first);
    release(second);
    while (!pending.empty()) {
        std::shared_ptr<const ImageNode> node = std::move(pending.back());
        pending.pop_back();
        release(node->first);
        release(node->second);
    }
}

TermImage::TermImage() = default;
TermImage::TermImage(std::shared_ptr<const ImageNode> node) : node_(std::move(node)) {}

std::int64_t TermImage::width() const {
    return node_ ? node_->width : 0;
}
std::int64_t TermImage::height() const {
    return node_ ? node_->height : 0;
}

TermImage voidImage() {
    return TermImage();
}
std::int64_t widthOf(const TermImage &image) {
    return image.width();
}
std::int64_t heightOf(const TermImage &image) {
    return image.height();
}

TermImage textImage(TextAttr attr, std::u32string_view text) {
    if (text.empty())
        return voidImage();
    ImageNode n;
    n.kind = ImageNode::Kind::Text;
    n.width = textColumns(text);
    n.height = 1;
    n.attr = attr;
    n.text = std::u32string(text);
    return make(std::move(n));
}

TermImage textImage(TextAttr attr, std::string_view utf8) {
    // The decoded text has to last only for this call, since the other overload copies it into its
    // node.
    return textImage(attr, std::u32string_view(utf8Decode(utf8)));
}

// A combining mark gives a node of width 0 and height 1, not the empty image, so it still takes up
// a row in joins.
TermImage charImage(TextAttr attr, char32_t c) {
    ImageNode n;
    n.kind = ImageNode::Kind::Char;
    n.width = charColumns(c);
    n.height = 1;
    n.attr = attr;
    n.ch = c;
    return make(std::move(n));
}

TermImage fillImage(TextAttr attr, char32_t c, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0)
        return voidImage();
    ImageNode n;
    n.kind = ImageNode::Kind::Fill;
    // The width argument counts characters: 3 wide ones make a node 6 columns wide, with count
    // kept at 3 for painting.
    n.width = width * charColumns(c);
    n.height = height;
    n.attr = attr;
    n.ch = c;
    n.count = width;
    return make(std::move(n));
}

TermImage cellRowImage(std::vector<std::pair<char32_t, TextAttr>> cells) {
    if (cells.empty())
        return voidImage();
    ImageNode n;
    n.kind = ImageNode::Kind::CellRow;
    for (const auto &cell : cells)
        n.width += cell.first < 0x300 ? 1 : charColumns(cell.first);
    n.height = 1;
    n.cells = std::move(cells);
    return make(std::move(n));
}

namespace {

// Appends the row utf8[begin, end) to a Utf8Row node and widens the node to hold it. Each
// character counts as a cell of CellRow would: rows look the same either way.
void addTextRow(ImageNode &n, std::size_t begin, std::size_t end, std::int64_t count) {
    ImageNode::Row row{begin, end, 0, 0};
    std::int64_t width = 0;
    std::size_t i = begin;
    // ASCII eight bytes at a time: one cell each.
    for (std::uint64_t w; i + 8 <= end; i += 8) {
        std::memcpy(&w, n.utf8.data() + i, sizeof w);
        // A byte of 0x80 or above ends the fast loop before its block is counted; the loop below
        // then takes that block from its start.
        if ((w & 0x8080808080808080ULL) != 0)
            break;
        width += 8;
        row.chars += 8;
    }
    while (i < end) {
        auto b = static_cast<unsigned char>(n.utf8[i]);
        if (b < 0x80) {
            ++width;
            ++i;
        } else {
            // The view stops at the row's end, so a sequence cut short by a newline cannot take
            // bytes from the next row, while i stays an offset into the whole buffer.
            auto [c, bytes] = utf8DecodeAt(std::string_view(n.utf8).substr(0, end), i);
            width += c < 0x300 ? 1 : charColumns(c);
            i += bytes;
        }
        ++row.chars;
    }
    // Padding goes by characters, not columns: two wide characters with a count of 5 get 3 blanks,
    // which makes the row 7 columns wide.
    row.pad = std::max<std::int64_t>(0, count - row.chars);
    n.width = std::max(n.width, width + row.pad);
    n.rows.push_back(row);
}

} // namespace

TermImage paddedTextRows(TextAttr attr, std::string lines, std::int64_t count) {
    ImageNode n;
    n.kind = ImageNode::Kind::Utf8Row;
    // The bytes move in before the rows are cut, because rows store offsets into this string;
    // offsets also stay valid when the node itself is moved.
    n.utf8 = std::move(lines);
    std::size_t begin = 0;
    while (begin < n.utf8.size()) {
        // Without a further newline, find returns npos and min turns it into the end of the text.
        // "a\n\nb" gives the byte ranges 0-1, 2-2 and 3-4.
        std::size_t end = std::min(n.utf8.find('\n', begin), n.utf8.size());
        addTextRow(n, begin, end, count);
        begin = end + 1;
    }
    n.height = static_cast<std::int64_t>(n.rows.size());
    if (n.height == 0)
        return voidImage();
    n.attr = attr;
    return make(std::move(n));
}

TermImage besideImages(const TermImage &left, const TermImage &right) {
    if (!left.node())
        return right;
    if (!right.node())
        return left;
    ImageNode n;
    n.kind = ImageNode::Kind::Beside;
    n.width = left.width() + right.width();
    n.height = std::max(left.height(), right.height());
    n.first = left.node();
    n.second = right.node();
    return make(std::move(n));
}

TermImage aboveImages(const TermImage &top, const TermImage &bottom) {
    if (!top.node())
        return bottom;
    if (!bottom.node())
        return top;
    ImageNode n;
    n.kind = ImageNode::Kind::Above;
    n.width = std::max(top.width(), bottom.width());
    n.height = top.height() + bottom.height();
    n.first = top.node();
    n.second = bottom.node();
    return make(std::move(n));
}

// A negative shift crops the image on that side.
TermImage shiftImage(std::int64_t dx, std::int64_t dy, const TermImage &image) {
    if (!image.node())
        return image;
    if (dx == 0 && dy == 0)
        return image;
    // With dx -3, a 10-column image becomes a 7-column node whose child is painted 3 columns
    // further left, so the clip to the node drops its first 3 columns.
    std::int64_t width = std::max<std::int64_t>(0, image.width() + dx);
    std::int64_t height = std::max<std::int64_t>(0, image.height() + dy);
    // Cropping away one dimension loses the other too: dx -10 on an image of 10 columns and 4 rows
    // leaves no rows either.
    if (width == 0 || height == 0)
        return voidImage();
    ImageNode n;
    n.kind = ImageNode::Kind::Shift;
    n.width = width;
    n.height = height;
    n.first = image.node();
    n.dx = dx;
    n.dy = dy;
    return make(std::move(n));
}

} // namespace korvel
