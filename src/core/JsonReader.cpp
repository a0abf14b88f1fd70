#include "core/JsonReader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarvik::json {
namespace {

// Escapes raw control characters that stand inside strings, which strict JSON refuses.
// Returns nothing when the text has none, so the common case costs no copy.
std::optional<std::string> EscapeRawControls(std::string_view text)
{
    std::optional<std::string> out;
    bool inString = false;
    bool escaped = false;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!inString) {
            // Outside strings only an opening quote matters; structural characters and blanks pass
            // unchanged.
            inString = c == '"';
            continue;
        }
        // The character after a backslash is skipped, so an escaped quote neither ends the string
        // nor counts as a raw control.
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '"')
            inString = false;
        else if (c < 0x20) {
            // The copy is started only at the first raw control found, and 16 spare bytes are
            // reserved because each escape adds 5 bytes.
            if (!out) {
                out.emplace();
                out->reserve(text.size() + 16);
            }
            static constexpr char hex[] = "0123456789abcdef";
            // `copied` marks where the text already carried over ends; the run since then goes in
            // before the escape.
            out->append(text.data() + copied, i - copied);
            const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out->append(esc, sizeof esc);
            copied = i + 1;
        }
    }
    if (out)
        out->append(text.data() + copied, text.size() - copied);
    return out;
}

const nlohmann::json* Member(const nlohmann::json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::optional<double> ParseDecimal(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "12.5" reads as 12.5, while "12x", " 12" and "" give no
    // value, and from_chars also refuses a leading plus.
    if (res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> AsNumber(const nlohmann::json* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_string())
        return ParseDecimal(value->get_ref<const std::string&>());
    return std::nullopt;
}

} // namespace

std::optional<nlohmann::json> Parse(std::string_view text)
{
    const auto escaped = EscapeRawControls(text);
    const std::string_view input = escaped ? std::string_view(*escaped) : text;
    auto doc = nlohmann::json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded())
        return std::nullopt;
    return doc;
}

int32_t ReadInt(const nlohmann::json& object, const char* name)
{
    const nlohmann::json* value = Member(object, name);
    // Integers are taken exactly, without passing through double, so large values keep every
    // digit.
    if (value != nullptr && value->is_number_integer()) {
        const auto v = value->get<int64_t>();
        // An unsigned value above the int32 range, such as 3000000000, is tested on its unsigned
        // form and gives 0.
        if (value->is_number_unsigned() && value->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max()))
            return 0;
        return v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()
                   ? 0
                   : static_cast<int32_t>(v);
    }
    const auto number = AsNumber(value);
    if (!number)
        return 0;
    // 2.5 reads as 2, 3.5 as 4, and the string "7.0" as 7.
    const double rounded = std::nearbyint(*number); // the default rounding mode: halves to even
    // The test is written so that NaN fails it and gives 0; infinities fall outside the range as
    // well.
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<int32_t>(rounded);
}

double ReadDouble(const nlohmann::json& object, const char* name)
{
    const auto number = AsNumber(Member(object, name));
    // A string such as "inf" or "nan" parses, but it is not finite and so reads as 0.0.
    return number && std::isfinite(*number) ? *number : 0.0;
}

std::string ReadText(const nlohmann::json& object, const char* name)
{
    const nlohmann::json* value = Member(object, name);
    if (value == nullptr)
        return {};
    if (value->is_string())
        return value->get<std::string>();
    // The number 12 reads as "12", and true reads as "true".
    if (value->is_number() || value->is_boolean())
        return value->dump();
    return {};
}

bool ReadBool(const nlohmann::json& object, const char* name)
{
    const nlohmann::json* value = Member(object, name);
    if (value == nullptr)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        // Any other spelling, such as "yes", falls through to the number reading: "1" is true,
        // while "0" and "yes" are false.
        if (text == "true" || text == "True" || text == "TRUE")
            return true;
    }
    const auto number = AsNumber(value);
    return number && *number != 0;
}

} // namespace tarvik::json
