#include "EnvTestSupport.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "env/ProgramFolder.h"
#include "env/Settings.h"

namespace tarvik::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-env-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    FPath = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : FName(name)
{
    if (const char* old = std::getenv(name))
        FOld = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (FOld)
        ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

ScopedTimeLocale::ScopedTimeLocale(const char* name) : FOld(std::setlocale(LC_TIME, nullptr))
{
    FOk = std::setlocale(LC_TIME, name) != nullptr;
}

ScopedTimeLocale::~ScopedTimeLocale()
{
    std::setlocale(LC_TIME, FOld.c_str());
}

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

std::string ReadFile(const std::filesystem::path& file)
{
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

void LimitFileSize(std::size_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

unsigned Permissions(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace tarvik::test
