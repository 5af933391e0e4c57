// The editor's rope texts: every template of the rope compiled once, for DefaultCapacities.
#include "platform/rope/RopeTextImpl.hpp"

namespace korvel {

// Emits the code for the editor's rope once, so that files including only RopeText.hpp can link
// against it. The header declares both classes extern, and the free operations have no bodies
// there, so these lines are where their definitions come from; an operation added to the header
// needs its own line here.
template class BasicRopeText<DefaultCapacities>;
template class BasicRopePiece<DefaultCapacities>;

template RopeText ropeFromPieces(std::vector<RopePiece>);
template RopeText emptyRope();
template std::int64_t ropeLength(const RopeText &);
template std::int64_t newlineCount(const RopeText &);
template bool ropeIsEmpty(const RopeText &);
template std::pair<RopeText, RopeText> splitRopeAt(std::int64_t, const RopeText &);
template std::pair<RopeText, RopeText> splitRopeAfterLine(std::int64_t, const RopeText &);
template RopeText ropeTake(std::int64_t, const RopeText &);
template RopeText ropeDrop(std::int64_t, const RopeText &);
template RopeText ropeSlice(std::int64_t, std::int64_t, const RopeText &);
template std::optional<char32_t> ropeHead(const RopeText &);
template RopeText ropeTakeWhile(const std::function<bool(char32_t)> &, const RopeText &);
template RopeText ropeTakeWhileEnd(const std::function<bool(char32_t)> &, const RopeText &);
template RopeText ropeAppend(const RopeText &, const RopeText &);
template RopeText ropeReverse(const RopeText &);
template RopeText ropeConcat(const std::vector<RopeText> &);
template std::vector<RopeText> ropeLines(const RopeText &);
template RopeText ropeJoinLines(const std::vector<RopeText> &);
template PackedText ropeToPackedText(const RopeText &);

} // namespace korvel
