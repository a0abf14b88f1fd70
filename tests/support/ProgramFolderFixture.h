#pragma once

#include <filesystem>

#include "TempFiles.h"

namespace tarvik::test {

// A program folder of its own for a test: the common application data folder
// ($TARVIK_COMMON_APPDATA) is a fresh temporary folder while the fixture lives, and the settings
// in memory start from their initial values and go back to them at its end. Nothing is made in
// the folder: the program makes what it needs, as it does on a new machine.
class ProgramFolderFixture {
public:
    ProgramFolderFixture();
    ~ProgramFolderFixture();
    ProgramFolderFixture(const ProgramFolderFixture&) = delete;
    ProgramFolderFixture& operator=(const ProgramFolderFixture&) = delete;

    // The common application data folder, and the program folder in it.
    const std::filesystem::path& common() const { return FDir.path(); }
    std::filesystem::path programFolder() const;
    std::filesystem::path settingsFile() const;
    std::filesystem::path devicesFile() const;

private:
    TempDir FDir;
    ScopedEnv FEnv;
};

} // namespace tarvik::test
