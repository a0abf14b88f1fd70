/*
 * POSIX versions of the temporary-folder, environment, time-zone and file-size calls.
 */
#include <stdlib.h>
#include <time.h>
#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

#include "TempFiles.h"
#include "TempFilesSystem.h"

namespace tarvik::test {

std::filesystem::path MakeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place with a unique suffix and creates the folder,
    // so the pattern becomes the path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

void SetEnvironment(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

void LimitFileSize(std::size_t bytes)
{
    // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of the signal ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The soft and hard limits are both set, so an unprivileged process cannot raise the limit
    // again.
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void ReadTimeZone()
{
    ::tzset();
}

} // namespace tarvik::test
