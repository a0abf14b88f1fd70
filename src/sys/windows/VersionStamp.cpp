/*
 * Reads a program file's fixed version resource and formats its file version as four dotted
 * numbers, or returns empty on any failure.
 */
#include "sys/VersionStamp.h"

#include <windows.h>

#include <string>

namespace tarvik::sys {

std::string ReadVersionStamp(const std::filesystem::path& program)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    // Zero: the file has no version resource or cannot be read.
    if (size == 0)
        return {};
    std::string block(size, '\0');
    if (!::GetFileVersionInfoW(program.c_str(), 0, size, block.data()))
        return {};
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return {};
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    if (fixed->dwSignature != VS_FFI_SIGNATURE)
        return {};
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

} // namespace tarvik::sys
