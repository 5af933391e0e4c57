// Start-up and shutdown: the command line into buffers, the terminal taken over and
// given back, and every failure that nothing else catches reported on one line.
#include "app/Main.hpp"

#include "app/EditorState.hpp"
#include "app/Loop.hpp"
#include "platform/text/TextUtil.hpp"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {

namespace {

// A mistake in how the program was started; its text form is "user error (...)".
class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string &message)
        : std::runtime_error("user error (" + message + ")") {}
};

// A path that does not exist becomes an empty buffer named exactly as typed.
Buffer loadOrCreate(const std::string &path) {
    try {
        return loadBuffer(path);
    } catch (const IoFailure &failure) {
        if (failure.kind() != kDoesNotExist)
            throw;
        Buffer b = newBuffer();
        b.name = path;
        return b;
    }
}

EditorState initialState(const std::vector<Buffer> &buffers) {
    EditorState s;
    List<Buffer> after;
    for (std::size_t i = buffers.size(); i > 1; --i)
        after = after.push(buffers[i - 1]);
    s._esBufferZipper = BufferZipper{List<Buffer>(), buffers.front(), after};
    s._esOptions = defaultOptions();
    s._esSearchContext = initialSearchContext();
    return s;
}

int report(const std::string &program, const std::string &text) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
    return 1;
}

void editFiles(const std::vector<std::string> &paths) {
    std::vector<Buffer> buffers;
    for (const std::string &path : paths)
        buffers.push_back(loadOrCreate(path));
    if (buffers.empty())
        throw UserError("missing file argument: korvelMain in app/Main.cpp needs at least one "
                        "file path to open");
    TermHandle term = openTerminal(standardTermConfig());
    try {
        (void)runEditor(term, initialState(buffers));
    } catch (...) {
        // The terminal is given back before anything is reported on it.
        closeTerminal(term);
        throw;
    }
    closeTerminal(term);
}

} // namespace

void setAllocatorPolicy() {
    // A large file's leaves are made on several threads, each from its own malloc arena,
    // which glibc grows a little at a time under the process's address-space lock: the
    // threads then queue on that lock for most of the load (4x slower for 1 GB). Large
    // growth steps take it rarely; pages are still only touched when used.
    mallopt(M_TOP_PAD, 64 << 20);
}

int korvelMain(int argc, char **argv) {
    // Under a file-size limit a save then fails with EFBIG, shown like any other failure,
    // instead of the signal killing the editor with the terminal still raw.
    std::signal(SIGXFSZ, SIG_IGN);
    // Likewise a FIFO whose reader goes away in the middle of a save: the write fails with
    // EPIPE instead of the signal ending the editor and every unsaved buffer with it.
    std::signal(SIGPIPE, SIG_IGN);
    setAllocatorPolicy();
    std::setlocale(LC_ALL, "");
    const std::string program = argc > 0 && argv[0] ? fileNameOf(argv[0]) : "korvel";
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
        paths.emplace_back(argv[i]);
    try {
        editFiles(paths);
        return 0;
    } catch (const IoFailure &failure) {
        return report(program, failure.text());
    } catch (const std::exception &failure) {
        return report(program, failure.what());
    } catch (...) {
        return report(program, "unknown failure");
    }
}

} // namespace korvel
