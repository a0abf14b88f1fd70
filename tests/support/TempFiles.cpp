/*
 * Scoped guards that set an environment variable or the time zone and restore it on destruction,
 * plus a temporary folder and whole-file read and write helpers. The system-specific steps come
 * from TempFilesSystem.h.
 */
#include "TempFiles.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "TempFilesSystem.h"

namespace tarvik::test {

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    // The variable is set before the runtime rereads it. On destruction it is restored before the
    // second reread, so the runtime picks up the old zone again.
    FEnv.emplace("TZ", std::string(zone));
    ReadTimeZone();
}

ScopedTimeZone::~ScopedTimeZone()
{
    FEnv.reset();
    ReadTimeZone();
}

TempDir::TempDir() : FPath(MakeTempFolder()) {}

TempDir::~TempDir()
{
    // Removal errors are ignored so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : FName(name)
{
    // A variable that was unset leaves FOld empty, so the destructor removes it again instead of
    // setting it.
    if (const char* old = std::getenv(name))
        FOld = old;
    SetEnvironment(FName, value);
}

ScopedEnv::~ScopedEnv()
{
    SetEnvironment(FName, FOld);
}

std::string ReadFile(const std::filesystem::path& file)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
}

} // namespace tarvik::test
