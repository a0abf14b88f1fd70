#include "ProgramFolderFixture.h"

#include "env/ProgramFolder.h"
#include "env/Settings.h"

namespace tarvik::test {

ProgramFolderFixture::ProgramFolderFixture() : FEnv("TARVIK_COMMON_APPDATA", FDir.path().string())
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
