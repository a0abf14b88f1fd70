#pragma once
// The receiver's record of a push terminal's last request, as the window tests of push devices set
// it: the time of the device's file in the receiver's folder of the program folder.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempFiles.h"
#include "push/PushFiles.h"

namespace tarvik::test {

// The receiver heard the terminal of device `deviceId` `ago` before now.
inline void RecordHeard(int32_t deviceId, std::chrono::seconds ago)
{
    const auto folder = push::PushFolderPath();
    std::filesystem::create_directories(folder);
    const auto seen = push::SeenFile(folder, deviceId);
    WriteFile(seen, "");
    const timespec at{std::time(nullptr) - ago.count(), 0};
    const timespec times[2] = {at, at};
    ASSERT_EQ(utimensat(AT_FDCWD, seen.c_str(), times, 0), 0) << seen;
}

} // namespace tarvik::test
