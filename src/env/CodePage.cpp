#include "env/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "sys/CodePageConverter.h"

namespace tarvik {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr char32_t kReplacementChar = 0xFFFD;

using Direction = sys::CodePageConverter::Direction;

// A conversion between the code page and UTF-8 that lets its caller handle what cannot convert.
class Converter {
public:
    Converter(const std::string& codePage, Direction direction) : FConverter(codePage, direction) {}

    // Converts all of `input`; on a sequence that cannot be converted, asks `onInvalid` how many
    // input bytes to skip after appending its replacement (nothing to stop).
    template <typename OnInvalid> std::optional<std::string> Convert(std::string_view input, OnInvalid onInvalid)
    {
        std::string output;
        output.reserve(input.size() * 2 + 16);
        while (!input.empty()) {
            const sys::CodePageConverter::Result result = FConverter.Convert(input, output);
            input.remove_prefix(result.converted);
            if (result.stop == sys::CodePageConverter::Stop::None)
                break;
            std::size_t used = output.size();
            const std::optional<std::size_t> skip = onInvalid(output, used);
            if (!skip)
                return std::nullopt;
            output.resize(used);
            input.remove_prefix(std::min(*skip, input.size()));
            FConverter.Reset();
        }
        return output;
    }

private:
    sys::CodePageConverter FConverter;
};

// The length of the run of ASCII bytes at the start of `bytes`, eight at a time.
std::size_t AsciiRun(std::string_view bytes)
{
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & kHighBits)
            break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

// The length of the run of ASCII bytes at the end of `bytes`.
std::size_t AsciiRunBack(std::string_view bytes)
{
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + n - 8, 8);
        if (word & kHighBits)
            break;
    }
    while (n > 0 && static_cast<unsigned char>(bytes[n - 1]) < 0x80)
        --n;
    return bytes.size() - n;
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

// A code page of one byte per character that keeps ASCII as it is (every Windows ANSI code page
// but the East Asian ones), as tables: conversions of long texts then cost little more than a copy.
struct ByteTable {
    std::array<std::string, 256> toUtf8;
    std::unordered_map<char32_t, char> fromCharacter; // characters past ASCII only
};

std::unique_ptr<ByteTable> MakeByteTable(const std::string& codePage)
{
    auto table = std::make_unique<ByteTable>();
    sys::CodePageConverter toUtf8(codePage, Direction::ToUtf8);
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        std::string utf8;
        toUtf8.Reset();
        const sys::CodePageConverter::Stop stop = toUtf8.Convert(std::string_view(&in, 1), utf8).stop;
        if (stop == sys::CodePageConverter::Stop::Incomplete)
            return nullptr; // the first byte of a longer character
        if (stop == sys::CodePageConverter::Stop::Invalid) {
            table->toUtf8[static_cast<std::size_t>(byte)] = kReplacement;
            continue;
        }
        if (byte < 0x80 && utf8 != std::string(1, in))
            return nullptr;
        table->toUtf8[static_cast<std::size_t>(byte)] = utf8;
        std::size_t i = 0;
        if (byte >= 0x80)
            table->fromCharacter.emplace(NextUtf8(utf8, i), in);
    }
    return table;
}

// The tables of a code page, made once; none for a code page they cannot describe.
const ByteTable* SingleByteTable(const std::string& codePage)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<ByteTable>> tables;
    std::lock_guard lock(mutex);
    auto found = tables.find(codePage);
    if (found == tables.end())
        found = tables.emplace(codePage, MakeByteTable(codePage)).first;
    return found->second.get();
}

// Whether every character of a UTF-8 text has a place in the code page.
bool FitsTable(const ByteTable& table, std::string_view utf8)
{
    std::size_t i = 0;
    while ((i += AsciiRun(utf8.substr(i))) < utf8.size()) {
        if (!table.fromCharacter.contains(NextUtf8(utf8, i)))
            return false;
    }
    return true;
}

// Converts a text that fits the code page in place: no character takes more bytes in the code
// page than in UTF-8.
void EncodeInPlace(const ByteTable& table, std::string& text)
{
    const std::string_view utf8 = text;
    std::size_t read = 0;
    std::size_t written = 0;
    while (read < utf8.size()) {
        const std::size_t run = AsciiRun(utf8.substr(read));
        if (written != read)
            std::memmove(text.data() + written, text.data() + read, run);
        read += run;
        written += run;
        if (read == utf8.size())
            break;
        text[written++] = table.fromCharacter.at(NextUtf8(utf8, read));
    }
    text.resize(written);
}

// Converts in place, from the end backwards: every byte becomes at least one, so the bytes still
// to be read always lie before the place being written.
std::string DecodeWithTable(const ByteTable& table, std::string bytes)
{
    const std::size_t old = bytes.size();
    std::size_t size = old;
    for (std::size_t i = 0; (i += AsciiRun(std::string_view(bytes).substr(i))) < old; ++i)
        size += table.toUtf8[static_cast<unsigned char>(bytes[i])].size() - 1;
    if (size == old)
        return bytes;
    bytes.resize(size);
    std::size_t read = old;
    std::size_t written = size;
    while (read > 0) {
        const std::size_t run = AsciiRunBack(std::string_view(bytes.data(), read));
        read -= run;
        written -= run;
        std::memmove(bytes.data() + written, bytes.data() + read, run);
        if (read == 0)
            break;
        const std::string& utf8 = table.toUtf8[static_cast<unsigned char>(bytes[--read])];
        written -= utf8.size();
        std::memcpy(bytes.data() + written, utf8.data(), utf8.size());
    }
    return bytes;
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
    const ByteTable* table = SingleByteTable(codePage);
    if (table && FitsTable(*table, utf8)) {
        EncodeInPlace(*table, utf8);
        if (DetectEncoding(utf8) == TextEncoding::CodePage)
            return utf8;
        // Bytes that would read as a byte-order mark: back to UTF-8, marked.
        utf8 = DecodeWithTable(*table, std::move(utf8));
    } else if (!table) {
        auto converted = Converter(codePage, Direction::FromUtf8).Convert(utf8, [](std::string&, std::size_t&) {
            return std::optional<std::size_t>();
        });
        if (converted && DetectEncoding(*converted) == TextEncoding::CodePage)
            return std::move(*converted);
    }
    // A character the code page lacks.
    utf8.insert(0, kUtf8Bom);
    return utf8;
}

// A single-byte code page converts by its tables; any other through the system's conversion,
// whose state carries from piece to piece.
struct CodePageEncoder::Conversion {
    std::string codePage = ActiveCodePage();
    const ByteTable* table = SingleByteTable(codePage);
    std::unique_ptr<Converter> converter = table ? nullptr : std::make_unique<Converter>(codePage, Direction::FromUtf8);
};

CodePageEncoder::CodePageEncoder() : FConversion(std::make_unique<Conversion>()) {}

CodePageEncoder::~CodePageEncoder() = default;

bool CodePageEncoder::Fits(std::string_view utf8) const
{
    if (FConversion->table)
        return FitsTable(*FConversion->table, utf8);
    return Converter(FConversion->codePage, Direction::FromUtf8)
        .Convert(utf8, [](std::string&, std::size_t&) { return std::optional<std::size_t>(); })
        .has_value();
}

void CodePageEncoder::Encode(std::string& piece)
{
    if (FConversion->table) {
        EncodeInPlace(*FConversion->table, piece);
        return;
    }
    auto converted =
        FConversion->converter->Convert(piece, [](std::string&, std::size_t&) { return std::optional<std::size_t>(); });
    if (!converted)
        throw std::invalid_argument("A character has no place in the code page " + FConversion->codePage);
    piece = std::move(*converted);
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

std::string DecodeText(std::string bytes)
{
    std::string_view view = bytes;
    switch (DetectEncoding(view)) {
    case TextEncoding::Utf8: {
        view.remove_prefix(3);
        std::string text;
        text.reserve(view.size());
        for (std::size_t i = 0; i < view.size();) {
            const std::size_t run = AsciiRun(view.substr(i));
            text.append(view.data() + i, run);
            if ((i += run) < view.size())
                AppendUtf8(text, NextUtf8(view, i));
        }
        return text;
    }
    case TextEncoding::Utf16LE:
        return DecodeUtf16(view.substr(2), false);
    case TextEncoding::Utf16BE:
        return DecodeUtf16(view.substr(2), true);
    case TextEncoding::CodePage:
        break;
    }
    const std::string codePage = ActiveCodePage();
    if (const ByteTable* table = SingleByteTable(codePage))
        return DecodeWithTable(*table, std::move(bytes));
    return *Converter(codePage, Direction::ToUtf8).Convert(view, [](std::string& output, std::size_t& used) {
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
