/*
 * Points the common folder variable at a temporary folder and resets the settings at both ends, so
 * a test starts with initial settings.
 */
#include "ProgramFolderFixture.h"

#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "sys/PathText.h"

namespace tarvik::test {

// FDir is declared before FEnv, so the folder exists before the variable names it.
ProgramFolderFixture::ProgramFolderFixture() : FEnv("TARVIK_COMMON_APPDATA", sys::Utf8(FDir.path()))
{
    ResetSettings();
}

ProgramFolderFixture::~ProgramFolderFixture()
{
    ResetSettings();
}

std::filesystem::path ProgramFolderFixture::programFolder() const
{
    return FDir.path() / kProgramFolderName;
}

std::filesystem::path ProgramFolderFixture::settingsFile() const
{
    return programFolder() / kSettingsFileName;
}

std::filesystem::path ProgramFolderFixture::devicesFile() const
{
    return programFolder() / kDevicesFileName;
}

} // namespace tarvik::test
