// Loading files into buffers: the only part of the buffer module that reads files.
#include "src/Buffer.hpp"

#include "platform/io/RopeFile.hpp"
#include "platform/text/TextUtil.hpp"

namespace korvel {

Buffer loadBuffer(const std::string &path) {
    auto read = readRopeFile(path);
    // An undetectable or undecodable character set is not an error: it opens nothing.
    if (!std::holds_alternative<RopeFileRead>(read))
        return newBuffer();
    RopeFileRead &file = std::get<RopeFileRead>(read);
    Buffer b = newBuffer();
    b.text = std::move(file.text);
    b.encoding = std::move(file.encoding);
    b.name = fileNameOf(path);
    b.path = path;
    return b;
}

std::vector<Buffer> loadBuffers(const std::vector<std::string> &paths) {
    if (paths.empty())
        return {newBuffer()};
    std::vector<Buffer> buffers;
    buffers.reserve(paths.size());
    for (const std::string &path : paths)
        buffers.push_back(loadBuffer(path));
    return buffers;
}

} // namespace korvel
