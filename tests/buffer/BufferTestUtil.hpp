// Buffers written as text with "|" for the point, e.g. "ab|c", and back.
#pragma once

#include "src/Buffer.hpp"
#include "src/TermDraw.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace korvel::test {

// Every buffer test sees an 80 by 24 screen, whatever terminal runs it.
class ScreenSizeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { presetScreenSize(80, 24); }
};

inline RopeText rope(std::string_view utf8) {
    return RopeText::fromUtf8(utf8);
}

// The point at "|" (at the end when there is none), goal column from the point.
inline Buffer buf(std::string_view written) {
    std::string text(written);
    std::size_t bar = text.find('|');
    if (bar != std::string::npos)
        text.erase(bar, 1);
    Buffer b = newBuffer();
    b.text = rope(text);
    b.point = bar == std::string::npos
                  ? b.text.length()
                  : RopeText::fromUtf8(std::string_view(text).substr(0, bar)).length();
    b.goalColumn = columnAt(b.point, b.text);
    return b;
}

inline std::string show(const Buffer &b) {
    return b.text.toUtf8(0, b.point) + "|" + b.text.toUtf8(b.point, b.text.length());
}

} // namespace korvel::test
