#include "sys/CodePageConverter.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace tarvik::sys {

namespace {

// The number of a code page named "CP<number>" or "UTF-8"; 0 for any other name.
UINT CodePageNumber(const std::string& name)
{
    if (name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8")
        return CP_UTF8;
    if (name.size() < 3 || name.size() > 7 || (name.compare(0, 2, "CP") != 0 && name.compare(0, 2, "cp") != 0))
        return 0;
    UINT number = 0;
    for (std::size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        number = number * 10 + static_cast<UINT>(name[i] - '0');
    }
    return number;
}

// The length of the UTF-8 sequence that `lead` begins (1 for a byte that begins none).
std::size_t Utf8Length(unsigned char lead)
{
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? (lead <= 0xEF ? 3 : 1) : lead >= 0xC2 ? 2 : 1;
}

// The calls count in int: a larger text is refused rather than cut.
int Count(std::size_t size)
{
    if (size > INT_MAX / 4)
        throw std::length_error("A text of " + std::to_string(size) + " bytes is too long to convert at once");
    return static_cast<int>(size);
}

// The bytes as UTF-16, or false when a byte sequence stands for no character.
bool ToWide(UINT codePage, std::string_view bytes, std::wstring& wide)
{
    wide.clear();
    if (bytes.empty())
        return true;
    const int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), Count(bytes.size()), nullptr, 0);
    if (n <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(n));
    return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), Count(bytes.size()), wide.data(), n) == n;
}

// Appends the UTF-16 text in the code page, or gives false when a character has no place of its
// own there (no best-fit replacement).
bool AppendFromWide(UINT codePage, const std::wstring& wide, std::string& output)
{
    if (wide.empty())
        return true;
    BOOL usedDefault = FALSE;
    BOOL* const defaultUsed = codePage == CP_UTF8 ? nullptr : &usedDefault; // UTF-8 refuses the question
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = ::WideCharToMultiByte(codePage, flags, wide.data(), Count(wide.size()), nullptr, 0, nullptr, defaultUsed);
    if (n <= 0 || usedDefault)
        return false;
    const std::size_t at = output.size();
    output.resize(at + static_cast<std::size_t>(n));
    return ::WideCharToMultiByte(codePage, flags, wide.data(), Count(wide.size()), output.data() + at, n, nullptr,
                                 nullptr) == n;
}

// Whether the text holds a C1 control character (U+0080 to U+009F). Windows gives the bytes that
// a single-byte code page leaves undefined (0x81, 0x8D, 0x8F, 0x90 and 0x9D of 1252, 0x98 of 1251)
// those characters; glibc, and the code pages' own definitions, no character at all. The
// conversions here follow glibc, so that both systems read and write the same bytes.
bool HasControlCharacterC1(const std::wstring& wide)
{
    for (const wchar_t c : wide) {
        if (c >= 0x80 && c <= 0x9F)
            return true;
    }
    return false;
}

} // namespace

struct CodePageConverter::State {
    UINT codePage;
    Direction direction;
    bool singleByte; // one byte a character
    bool doubleByte; // characters of one or two bytes, a lead byte telling which
};

CodePageConverter::CodePageConverter(const std::string& codePage, Direction direction)
{
    const UINT number = CodePageNumber(codePage);
    CPINFO info{};
    if (number == 0 || !::IsValidCodePage(number) || !::GetCPInfo(number, &info))
        throw std::runtime_error("Unknown code page: " + codePage);
    FState = std::make_unique<State>(
        State{number, direction, number != CP_UTF8 && info.MaxCharSize == 1, number != CP_UTF8 && info.MaxCharSize == 2});
}

CodePageConverter::~CodePageConverter() = default;

CodePageConverter::Result CodePageConverter::Convert(std::string_view input, std::string& output)
{
    const UINT source = FState->direction == Direction::ToUtf8 ? FState->codePage : CP_UTF8;
    const UINT target = FState->direction == Direction::ToUtf8 ? CP_UTF8 : FState->codePage;
    const auto convert = [&](std::string_view bytes, std::string& into) {
        std::wstring wide;
        return ToWide(source, bytes, wide) && !(FState->singleByte && HasControlCharacterC1(wide)) &&
               AppendFromWide(target, wide, into);
    };
    const std::size_t before = output.size();
    if (convert(input, output))
        return {input.size(), Stop::None};
    output.resize(before);

    // Character by character to the first that does not convert, then everything before it at once.
    const auto length = [&](unsigned char lead) -> std::size_t {
        if (source == CP_UTF8)
            return Utf8Length(lead);
        return FState->doubleByte && ::IsDBCSLeadByteEx(source, lead) ? 2 : 1;
    };
    std::size_t at = 0;
    Stop stop = Stop::None;
    std::string scratch;
    while (at < input.size()) {
        const std::size_t size = length(static_cast<unsigned char>(input[at]));
        if (at + size > input.size()) {
            stop = Stop::Incomplete;
            break;
        }
        scratch.clear();
        if (!convert(input.substr(at, size), scratch)) {
            stop = Stop::Invalid;
            break;
        }
        at += size;
    }
    if (!convert(input.substr(0, at), output)) {
        output.resize(before);
        return {0, Stop::Invalid};
    }
    return {at, stop};
}

// The code pages converted here keep no shift state between calls.
void CodePageConverter::Reset() {}

} // namespace tarvik::sys
