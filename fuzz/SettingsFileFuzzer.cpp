// The settings file as other programs may have written or damaged it: loaded through the
// settings reader from a real file, and edited as a document whose change must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "env/IniFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/tarvik-fuzz-settings-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    setenv("TARVIK_COMMON_APPDATA", folder, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream file(tarvik::GetSettingsFilePath(), std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    tarvik::ResetSettings();
    tarvik::LoadSettings();
    (void)tarvik::IsImportRunning();

    tarvik::IniDocument document(text);
    document.SetValue(tarvik::kSettingsSection, tarvik::kKeyLastOperationId, "12345");
    const tarvik::IniDocument written(document.Text());
    if (written.Value(tarvik::kSettingsSection, tarvik::kKeyLastOperationId) != "12345")
        std::abort(); // a value just set must read back from the text written
    return 0;
}
