#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Lenient reading of the system's JSON documents: members are found by name, and a member that
// is missing, null or not convertible reads as 0, 0.0, false or empty text.
namespace tarvik::json {

// Parses a document. Raw control characters inside strings (written by older versions) are
// accepted. Nothing is thrown: a text that is not JSON gives no value.
std::optional<nlohmann::json> Parse(std::string_view text);

// Integers: a fraction rounds to the nearest, halves to the even neighbour; out of range gives 0.
int32_t ReadInt(const nlohmann::json& object, const char* name);
double ReadDouble(const nlohmann::json& object, const char* name);
// Texts: a number or Boolean reads as its JSON text.
std::string ReadText(const nlohmann::json& object, const char* name);
// Booleans: a number reads as true when it is not 0.
bool ReadBool(const nlohmann::json& object, const char* name);

} // namespace tarvik::json
