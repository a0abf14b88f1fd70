#pragma once

#ifndef _WIN32
#include <unistd.h>
#endif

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

// Whether the tests run under Wine, which has Windows' calls but not all of their behaviour.
#ifdef _WIN32
bool RunsUnderWine();
#else
inline bool RunsUnderWine()
{
    return false;
}
#endif

// A file that a reader holds open can be replaced by a rename, the reader keeping the old file:
// POSIX systems; Windows 10 1809 and later on NTFS with a POSIX rename. Wine 8 has no POSIX rename
// (FileRenameInfoEx is an invalid parameter there) and refuses to replace an open file.
inline bool ReplacesOpenFiles()
{
    return !RunsUnderWine();
}

// A death test's child is a fork of the test, with its folders and settings (on Windows it is a
// new run of the program, which makes a program folder of its own).
inline constexpr bool kForkedDeathTests =
#ifdef _WIN32
    false;
#else
    true;
#endif

// A pending receive on a connected UDP socket ends with an error when the port it sends to is
// closed (ICMP port unreachable): ECONNREFUSED on Linux. Wine, which runs the Windows tests, keeps
// it waiting until its deadline instead of ending it with WSAECONNRESET as Windows does.
inline constexpr bool kClosedUdpPortEndsAReceive =
#ifdef _WIN32
    false;
#else
    true;
#endif

// Windows are drawn only on a display server that the environment names (DISPLAY, WAYLAND_DISPLAY)
// where the environment names no window platform; Windows' own windows are always there.
inline constexpr bool kDrawingNeedsADisplayServer =
#ifdef _WIN32
    false;
#else
    true;
#endif

// Programs can be started through the POSIX shell, /bin/sh.
inline constexpr bool kPosixShell =
#ifdef _WIN32
    false;
#else
    true;
#endif

// How a program's text output ends a line: Windows' C runtime writes standard output as text,
// each "\n" as CR LF, unless the program sets it to bytes.
inline constexpr const char* kTextLineEnd =
#ifdef _WIN32
    "\r\n";
#else
    "\n";
#endif

// Programs are ELF files, whose version stamp is a section of its own (on Windows, a resource).
inline constexpr bool kElfPrograms =
#ifdef _WIN32
    false;
#else
    true;
#endif

// The C runtime reads a POSIX TZ value whole, its rules of summer time among it (Windows' reads the
// zone names and offsets alone).
inline constexpr bool kPosixTimeZoneRules =
#ifdef _WIN32
    false;
#else
    true;
#endif

// What the system says of a path that goes through a file as if it were a folder (Windows says the
// path is not found).
inline constexpr const char* kPathThroughAFileMessage =
#ifdef _WIN32
    "No such file or directory";
#else
    "Not a directory";
#endif

// The tests run as the Unix superuser, who may write in any folder whatever its permission bits.
inline bool RunAsRoot()
{
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

} // namespace tarvik::test
