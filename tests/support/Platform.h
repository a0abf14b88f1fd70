#pragma once

// What the system that runs the tests has, for the tests that need a facility not every system has
// (they skip, saying why, where it is missing).
namespace tarvik::test {

// Files carry the Unix permission bits that the program gives them (on Windows a file takes its
// folder's rights instead).
inline constexpr bool kUnixPermissions =
#ifdef _WIN32
    false;
#else
    true;
#endif

// A file that a reader holds open can be replaced by a rename (Windows refuses: MoveFileExW says
// access denied, under Wine as on file systems without POSIX renames).
inline constexpr bool kReplacesOpenFiles =
#ifdef _WIN32
    false;
#else
    true;
#endif

} // namespace tarvik::test
