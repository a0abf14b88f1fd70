#include "env/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace tarvik {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr char32_t kReplacementChar = 0xFFFD;

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : FHandle(iconv_open(to.c_str(), from.c_str()))
    {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("Unknown code page: " + (to == "UTF-8" ? from : to));
    }
    ~Iconv() { iconv_close(FHandle); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts all of `input`; on a sequence that cannot be converted, asks `onInvalid` how many
    // input bytes to skip after appending its replacement (nothing to stop).
    template <typename OnInvalid> std::optional<std::string> Convert(std::string_view input, OnInvalid onInvalid)
    {
        std::string output;
        output.resize(input.size() * 2 + 16);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t used = 0;
        while (inLeft > 0) {
            char* out = output.data() + used;
            std::size_t outLeft = output.size() - used;
            const std::size_t result = iconv(FHandle, &in, &inLeft, &out, &outLeft);
            used = output.size() - outLeft;
            if (result != static_cast<std::size_t>(-1))
                break;
            if (errno == E2BIG) {
                output.resize(output.size() * 2);
                continue;
            }
            const std::optional<std::size_t> skip = onInvalid(output, used);
            if (!skip)
                return std::nullopt;
            const std::size_t step = std::min(*skip, inLeft);
            in += step;
            inLeft -= step;
            iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        }
        output.resize(used);
        return output;
    }

private:
    iconv_t FHandle;
};

bool IsAscii(std::string_view bytes)
{
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Every Windows code page keeps ASCII as it is; one named by the environment might not.
bool KeepsAscii(const std::string& codePage)
{
    std::string ascii(128, '\0');
    for (int i = 0; i < 128; ++i)
        ascii[static_cast<std::size_t>(i)] = static_cast<char>(i);
    const auto converted = Iconv(codePage, "UTF-8").Convert(ascii, [](std::string&, std::size_t&) {
        return std::optional<std::size_t>();
    });
    return converted == ascii;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next character of a UTF-8 text; U+FFFD for a malformed sequence, of which one byte is taken.
char32_t NextUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    }
    if (length == 0 || i + length > text.size()) {
        ++i;
        return kReplacementChar;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kReplacementChar;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacementChar;
    }
    i += length;
    return c;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    std::string text = Utf16ToUtf8(units);
    if (bytes.size() % 2 != 0)
        text += kReplacement;
    return text;
}

} // namespace

std::string ActiveCodePage()
{
    const char* configured = std::getenv("TARVIK_CODEPAGE");
    if (configured == nullptr || *configured == '\0')
        return "CP1256";
    const std::string name = configured;
    if (name == "65001")
        return "UTF-8";
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "CP" + name;
    return name;
}

std::string EncodeText(std::string utf8)
{
    const std::string codePage = ActiveCodePage();
    if (IsAscii(utf8) && KeepsAscii(codePage))
        return utf8;
    auto converted =
        Iconv(codePage, "UTF-8").Convert(utf8, [](std::string&, std::size_t&) { return std::optional<std::size_t>(); });
    if (converted && DetectEncoding(*converted) == TextEncoding::CodePage)
        return std::move(*converted);
    // A character the code page lacks (or bytes that would read as a byte-order mark).
    utf8.insert(0, kUtf8Bom);
    return utf8;
}

TextEncoding DetectEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 3) == kUtf8Bom)
        return TextEncoding::Utf8;
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return TextEncoding::Utf16LE;
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return TextEncoding::Utf16BE;
    return TextEncoding::CodePage;
}

std::string DecodeText(std::string_view bytes)
{
    switch (DetectEncoding(bytes)) {
    case TextEncoding::Utf8: {
        bytes.remove_prefix(3);
        if (IsAscii(bytes))
            return std::string(bytes);
        std::string text;
        text.reserve(bytes.size());
        for (std::size_t i = 0; i < bytes.size();)
            AppendUtf8(text, NextUtf8(bytes, i));
        return text;
    }
    case TextEncoding::Utf16LE:
        return DecodeUtf16(bytes.substr(2), false);
    case TextEncoding::Utf16BE:
        return DecodeUtf16(bytes.substr(2), true);
    case TextEncoding::CodePage:
        break;
    }
    const std::string codePage = ActiveCodePage();
    if (IsAscii(bytes) && KeepsAscii(codePage))
        return std::string(bytes);
    return *Iconv("UTF-8", codePage).Convert(bytes, [](std::string& output, std::size_t& used) {
        output.replace(used, kReplacement.size(), kReplacement);
        used += kReplacement.size();
        return std::optional<std::size_t>(1);
    });
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string units;
    units.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextUtf8(utf8, i);
        if (c >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    return units;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string text;
    text.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacementChar;
        }
        AppendUtf8(text, c);
    }
    return text;
}

} // namespace tarvik
