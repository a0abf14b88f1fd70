#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarvik::push {

// The files the receiver keeps for a push device in its folder, named by the device number:
// "<id>.spool" the records not yet imported, "<id>.imported" those that imports took (the
// receiver recognises them when a terminal sends them again), "<id>.stamp" the terminal's
// attendance stamp, "<id>.seen" whose time is that of the terminal's last request.
std::filesystem::path SpoolFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path ImportedFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path StampFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path SeenFile(const std::filesystem::path& folder, int32_t deviceId);

// The time of the terminal's last request, if the receiver ever heard it.
std::optional<std::chrono::system_clock::time_point> LastHeard(const std::filesystem::path& folder, int32_t deviceId);

} // namespace tarvik::push
