// The buffer module's constants: computed once, at first use, and shared by every copy.
#include "src/Buffer.hpp"
#include "src/TermDraw.hpp"

namespace korvel {

const std::string &defaultEncoding() {
    static const std::string value = "UTF-8";
    return value;
}

const std::string &untitledName() {
    static const std::string value = "Untitled";
    return value;
}

const Window &defaultWindow() {
    static const Window value{0, rawScreenWidth() - 2, rawScreenHeight() - 2};
    return value;
}

const Buffer &newBuffer() {
    // Fields not set here keep the defaults of the struct: point and mark 0, no path, no history.
    // The first call also fixes the size held by defaultWindow.
    static const Buffer value = [] {
        Buffer b;
        b.text = emptyRope();
        b.encoding = defaultEncoding();
        b.name = untitledName();
        b.window = defaultWindow();
        return b;
    }();
    return value;
}

const BufferZipper &initialBufferZipper() {
    static const BufferZipper value{{}, newBuffer(), {}};
    return value;
}

} // namespace korvel
