#include <stdlib.h>

#include <random>
#include <stdexcept>

#include "TempFilesSystem.h"

namespace tarvik::test {

std::filesystem::path MakeTempFolder()
{
    std::random_device source;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("tarvik-test-" + std::to_string(source() % 1'000'000'000));
        if (std::filesystem::create_directory(folder))
            return folder;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

void SetEnvironment(const std::string& name, const std::optional<std::string>& value)
{
    // An empty value removes the variable.
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

} // namespace tarvik::test
