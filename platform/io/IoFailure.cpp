// IoFailure's text form and the kinds named for error numbers.
#include "platform/io/IoFailure.hpp"

#include <cerrno>
#include <cstring>

namespace korvel {

namespace {
std::string textForm(const std::string& path, const std::string& op, const std::string& kind,
                     const std::string& message) {
    std::string s = path + ": " + op + ": " + kind;
    // An empty message leaves out the parentheses, so the text ends at the kind: "a.txt: openFile:
    // failed".
    if (!message.empty()) s += " (" + message + ")";
    return s;
}
} // namespace

// The base class is initialised before the members, so textForm reads all four strings while they
// are still whole; only then are they moved into the fields.
IoFailure::IoFailure(std::string path, std::string operation, std::string kind, std::string message)
    : std::runtime_error(textForm(path, operation, kind, message)), path_(std::move(path)),
      operation_(std::move(operation)), kind_(std::move(kind)), message_(std::move(message)) {}

IoFailure IoFailure::fromErrno(std::string path, std::string operation, int err) {
    // The text from strerror is copied into a std::string here, so a later strerror call cannot
    // change it.
    return IoFailure(std::move(path), std::move(operation), ioErrorKind(err), std::strerror(err));
}

std::string ioErrorKind(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
        return kDoesNotExist;
    case EACCES:
    case EPERM:
    case EROFS:
        return "permission denied";
    // refuseTerminal also passes EISDIR, to give a terminal this same kind.
    case EISDIR:
        return "inappropriate type";
    case EEXIST:
        return "already exists";
    case EBUSY:
    case ETXTBSY:
    case EMFILE:
    case ENFILE:
        return "resource busy";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case ENOMEM:
        return "resource exhausted";
    case EINVAL:
    case ENAMETOOLONG:
    case ELOOP:
        return "invalid argument";
    case EINTR:
        return "interrupted";
    case EPIPE:
        return "resource vanished";
    // EIO, which writeVectors sets when a write takes nothing, ends up here.
    default:
        return "failed";
    }
}

} // namespace korvel
