#pragma once

// The error numbers of this library on Windows: its interface speaks the C library's (errno), as
// on every system, so that callers and tests handle one set.
namespace tarvik::sys::windows {

// The errno value for a Windows error code (GetLastError); EIO for codes without one.
int ErrorNumberOf(unsigned long code);

// ErrorNumberOf(GetLastError()).
int LastErrorNumber();

} // namespace tarvik::sys::windows
