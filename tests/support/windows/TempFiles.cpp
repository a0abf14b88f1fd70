#include <stdlib.h>
#include <time.h>

#include <cerrno>
#include <random>
#include <stdexcept>

#include "TempFiles.h"
#include "TempFilesSystem.h"
#include "sys/FileEvents.h"
#include "sys/PathText.h"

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
    // An empty value removes the variable. Set wide, from UTF-8, as the program reads it.
    const std::wstring wideName(name.begin(), name.end()); // an ASCII name
    const std::wstring wide = value ? sys::PathOf(*value).wstring() : std::wstring();
    ::_wputenv_s(wideName.c_str(), wide.c_str());
}

// Windows has no limit on the size of a process's files (RLIMIT_FSIZE): this library's writes,
// through which the programs write every file, are held to it by the file observer instead.
void LimitFileSize(std::size_t bytes)
{
    class Limit : public sys::FileEventObserver {
    public:
        explicit Limit(std::size_t bytes) : FBytes(bytes) {}
        int Before(const sys::FileEvent& event) override
        {
            const bool past = event.Offset + event.Bytes.size() > FBytes;
            return event.What == sys::FileEvent::Kind::Write && past ? EFBIG : 0;
        }

    private:
        std::size_t FBytes;
    };
    // For the rest of the process, as the limit it stands for.
    static Limit limit(bytes);
    sys::SetFileEventObserver(&limit);
}

void ReadTimeZone()
{
    // A TZ value leaves the summer time's bias as the last reading left it (Wine's C runtime): one
    // read from a system zone without summer time would take the hour of TZ's summer time away.
    // TZ's summer time is an hour ahead.
    _dstbias = -3600;
    ::_tzset();
}

} // namespace tarvik::test
