// Sets a locale for one test and puts the previous one back.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// A locale few systems install, such as "ja_JP" in "EUC-JP", built with localedef into a
// directory of its own; LOCPATH points there while this lives.
class BuiltLocale {
public:
    BuiltLocale(const std::string &source, const std::string &charmap)
        : name_(source + "." + charmap) {
        if (const char *old = std::getenv("LOCPATH"))
            savedPath_ = old;
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("korvel-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const std::string build = "localedef -i " + source + " -f " + charmap + " " +
                                  (dir_ / name_).string() + " >/dev/null 2>&1";
        (void)std::system(build.c_str());
        ::setenv("LOCPATH", dir_.c_str(), 1);
    }
    ~BuiltLocale() {
        if (savedPath_)
            ::setenv("LOCPATH", savedPath_->c_str(), 1);
        else
            ::unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    BuiltLocale(const BuiltLocale &) = delete;
    BuiltLocale &operator=(const BuiltLocale &) = delete;
    [[nodiscard]] const std::string &name() const { return name_; }

private:
    std::string name_;
    std::filesystem::path dir_;
    std::optional<std::string> savedPath_;
};

} // namespace korvel
