#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tarvik::push {

// The value of an HTTP Date header: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string HttpDate(std::chrono::system_clock::time_point now);

// The computer's zone for the terminal: whole hours, or minutes for a part-hour zone.
int32_t TerminalTimeZone(std::chrono::system_clock::time_point now);

// The handshake answer: the options that make a terminal send its attendance records as they
// happen, starting after `attendanceStamp`, and nothing else.
std::string OptionsAnswer(const std::string& serial, int64_t attendanceStamp, int32_t timeZone);

} // namespace tarvik::push
