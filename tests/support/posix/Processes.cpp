#include "Processes.h"

#include "TempFiles.h"

namespace tarvik::test {

bool ProcessHasEnded(const std::string& pid)
{
    const std::string stat = ReadFile("/proc/" + pid + "/stat");
    const std::size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
}

} // namespace tarvik::test
