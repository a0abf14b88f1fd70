#pragma once

#include <clocale>
#include <filesystem>
#include <optional>
#include <string>

#include "ProgramFolderFixture.h"

namespace tarvik::test {

// Switches the process's LC_TIME for the life of the object; `ok()` says whether the locale exists.
class ScopedTimeLocale {
public:
    explicit ScopedTimeLocale(const char* name);
    ~ScopedTimeLocale();
    ScopedTimeLocale(const ScopedTimeLocale&) = delete;
    ScopedTimeLocale& operator=(const ScopedTimeLocale&) = delete;
    bool ok() const { return FOk; }

private:
    std::string FOld;
    bool FOk = false;
};

unsigned Permissions(const std::filesystem::path& path);

} // namespace tarvik::test
