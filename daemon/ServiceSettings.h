#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace tarvik::daemon {

inline constexpr const char* kKeyParallelImports = "_ParallelImports";
inline constexpr const char* kKeyRetryDelaySecs = "_RetryDelaySecs";
inline constexpr const char* kKeySyncTerminalClock = "_SyncTerminalClock";

// A file of the program folder that the service cannot work with; the text names the file and why.
class EServiceFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The service's own settings, beside the documented ones in memory.
struct TServiceSettings {
    int parallelImports = 4;
    std::chrono::seconds retryDelay{60};
    bool syncTerminalClock = false;
};

// Loads the settings file into the settings in memory and reads the service's own keys (a value
// out of range gives the nearest that makes sense). A missing file gives the defaults; one that
// is there but cannot be read throws EServiceFileError.
TServiceSettings LoadServiceSettings();

} // namespace tarvik::daemon
