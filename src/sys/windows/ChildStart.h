#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Starting a program as a child on Windows, shared by the process runner and the tests' child
// processes.
namespace tarvik::sys::windows {

// Owns a handle.
class THandle {
public:
    explicit THandle(HANDLE handle = nullptr) : FHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    THandle(THandle&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
    THandle& operator=(THandle&& other) noexcept
    {
        reset(std::exchange(other.FHandle, nullptr));
        return *this;
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() { reset(); }
    HANDLE get() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }
    void reset(HANDLE handle = nullptr)
    {
        if (FHandle)
            ::CloseHandle(FHandle);
        FHandle = handle;
    }

private:
    HANDLE FHandle;
};

// The null device, for a child to inherit.
THandle OpenNullDevice(DWORD access);

// A pipe whose write end a child inherits and whose read end stays with this process.
struct TPipe {
    THandle read;
    THandle write;
};
std::optional<TPipe> MakeInheritedPipe();

struct TChild {
    THandle process;
    THandle job;
    DWORD id = 0;
    // Whether the child is in the job (where jobs do not nest, before Windows 8, a program started
    // from inside a job cannot join one of its own: then it alone can be ended).
    bool inJob = false;

    // Ends the child with `exitCode`, and with it all it started when it is in the job.
    void Terminate(UINT exitCode) const;
};

// Starts argv[0] (a path, UTF-8 arguments) with these three distinct standard handles, which it
// inherits and no other handle, in a job that ends it and all it starts once the job's last handle closes.
// `environment`, when given, is the whole environment ("NAME=value" each). Nothing when it cannot
// be started.
std::optional<TChild> StartChild(const std::vector<std::string>& argv, HANDLE input, HANDLE output, HANDLE errors,
                                 DWORD creationFlags, const std::optional<std::vector<std::string>>& environment);

} // namespace tarvik::sys::windows
