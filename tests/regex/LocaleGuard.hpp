// Sets a locale for one test and puts the previous one back.
#pragma once

#include <clocale>
#include <string>

namespace korvel {

class LocaleGuard {
public:
    explicit LocaleGuard(const char *name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;
    [[nodiscard]] bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = true;
};

} // namespace korvel
