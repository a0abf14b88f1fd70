#pragma once

#include <memory>
#include <string>
#include <string_view>

// The code page of the packed files' text, and text conversions. Text in memory is UTF-8.
namespace tarvik {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// How a payload's bytes are to be read: a byte-order mark names its encoding, otherwise the bytes
// are in the code page.
enum class TextEncoding { CodePage, Utf8, Utf16LE, Utf16BE };

// The iconv name of the code page: "CP1256" unless $TARVIK_CODEPAGE names another, as a number
// ("1252" is "CP1252", "65001" is UTF-8) or by its iconv name.
std::string ActiveCodePage();

// The text as bytes of the code page, without a byte-order mark; when a character has no place in
// the code page, the text as UTF-8 behind a UTF-8 byte-order mark instead, so nothing is lost.
std::string EncodeText(std::string utf8);

// Converts a text to the code page a piece at a time, for texts too large to hold twice. Whether
// the text goes in the code page at all is the caller's to decide beforehand with Fits (as
// EncodeText decides: when a character has no place, the text goes as UTF-8 behind a mark).
class CodePageEncoder {
public:
    CodePageEncoder(); // for the active code page
    ~CodePageEncoder();
    CodePageEncoder(const CodePageEncoder&) = delete;
    CodePageEncoder& operator=(const CodePageEncoder&) = delete;

    // Whether every character of the UTF-8 text has a place in the code page.
    bool Fits(std::string_view utf8) const;
    // Turns a piece of whole characters, every one of which fits, into the code page's bytes.
    void Encode(std::string& piece);

private:
    struct Conversion;
    std::unique_ptr<Conversion> FConversion;
};

TextEncoding DetectEncoding(std::string_view bytes);
// The bytes as UTF-8 text by DetectEncoding, without the mark. Bytes that stand for no
// character become U+FFFD.
std::string DecodeText(std::string bytes);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace tarvik
