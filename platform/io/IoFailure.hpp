// The error of a failed file operation, with its one-line text form.
#pragma once

#include <stdexcept>
#include <string>

namespace korvel {

class IoFailure : public std::runtime_error {
public:
    IoFailure(std::string path, std::string operation, std::string kind, std::string message);

    // From errno: the kind and the system's message follow from the error number.
    [[nodiscard]] static IoFailure fromErrno(std::string path, std::string operation, int err);

    const std::string& path() const { return path_; }
    const std::string& operation() const { return operation_; }
    const std::string& kind() const { return kind_; }       // "does not exist", ...
    const std::string& message() const { return message_; } // the system's message
    // "notes/a.txt: openFile: does not exist (No such file or directory)"
    [[nodiscard]] std::string text() const { return what(); }

    bool operator==(const IoFailure& o) const {
        return path_ == o.path_ && operation_ == o.operation_ && kind_ == o.kind_ &&
               message_ == o.message_;
    }

private:
    std::string path_, operation_, kind_, message_;
};

// The kind named for an error number ("does not exist", "permission denied", ...).
[[nodiscard]] std::string ioErrorKind(int err);

inline const char* const kDoesNotExist = "does not exist";

} // namespace korvel
