// The screen size, measured once per value, and the drawing of buffer text.
#include "src/TermDraw.hpp"

#include "platform/term/Terminal.hpp"

#include <mutex>
#include <optional>

namespace korvel {
namespace {

struct PresetSize {
    std::mutex mutex;
    std::optional<std::pair<std::int64_t, std::int64_t>> size;
};

PresetSize &presetSize() {
    static PresetSize preset;
    return preset;
}

std::pair<std::int64_t, std::int64_t> measuredSize() {
    {
        PresetSize &preset = presetSize();
        std::lock_guard lock(preset.mutex);
        if (preset.size)
            return *preset.size;
    }
    return terminalSize();
}

} // namespace

void presetScreenSize(std::int64_t width, std::int64_t height) {
    PresetSize &preset = presetSize();
    std::lock_guard lock(preset.mutex);
    preset.size = std::make_pair(width, height);
}

// Function-local statics: the first reader measures, concurrent readers wait for it.
std::int64_t rawScreenWidth() {
    static const std::int64_t width = measuredSize().first;
    return width;
}

std::int64_t rawScreenHeight() {
    static const std::int64_t height = measuredSize().second;
    return height;
}

const CellColor &selectionBackground() {
    static const CellColor color = paletteColor(88, 151, 184);
    return color;
}

} // namespace korvel
