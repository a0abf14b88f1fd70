#pragma once

#include <clocale>
#include <filesystem>
#include <optional>
#include <string>

#include "TempFiles.h"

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

// A program folder of its own for each test: the common application data folder is a temporary
// folder, and the settings in memory start from their initial values.
class ProgramFolderFixture {
public:
    ProgramFolderFixture();
    ~ProgramFolderFixture();
    const std::filesystem::path& common() const { return FDir.path(); }
    std::filesystem::path programFolder() const;

private:
    TempDir FDir;
    ScopedEnv FEnv;
};

unsigned Permissions(const std::filesystem::path& path);

} // namespace tarvik::test
