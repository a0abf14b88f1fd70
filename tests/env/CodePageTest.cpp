/*
 * Tests conversion between UTF-8 and the code page chosen by the TARVIK_CODEPAGE environment
 * variable, which falls back to 1256 when the variable is unset or empty. It also covers
 * byte-order-mark detection, UTF-16 conversion and line splitting. Each test sets or clears the
 * variable through a scoped object. When text cannot be written in the code page, encoding keeps
 * the whole text in UTF-8 behind a mark, and decoding reads that mark back. Each encoding case
 * therefore also checks the round trip.
 */
#include <gtest/gtest.h>

#include <string>

#include "EnvTestSupport.h"
#include "env/CodePage.h"
#include "env/TextLines.h"

namespace tarvik {
namespace {

const std::string kArabic = "جهاز الدوام"; // in code page 1256: CC E5 C7 D2 20 C7 E1 CF E6 C7 E3

TEST(CodePage, IsArabicUnlessConfigured)
{
    struct Case {
        std::optional<std::string> setting;
        std::string codePage;
    };
    // A bare number like 1252 gets a CP prefix, 65001 maps to UTF-8, and a name that is not a
    // number is passed on as it stands.
    for (const Case& c : {Case{std::nullopt, "CP1256"}, Case{"", "CP1256"}, Case{"1252", "CP1252"},
                          Case{"65001", "UTF-8"}, Case{"ISO-8859-6", "ISO-8859-6"}}) {
        test::ScopedEnv env("TARVIK_CODEPAGE", c.setting);
        EXPECT_EQ(ActiveCodePage(), c.codePage);
    }
}

TEST(CodePage, ArabicTextIsWrittenInCodePage1256AndReadBack)
{
    test::ScopedEnv env("TARVIK_CODEPAGE", std::nullopt);
    const std::string bytes = EncodeText(kArabic + " 42");
    EXPECT_EQ(bytes, "\xCC\xE5\xC7\xD2\x20\xC7\xE1\xCF\xE6\xC7\xE3 42");
    EXPECT_EQ(DecodeText(bytes), kArabic + " 42");
    // ASCII text comes out byte for byte, with no mark added.
    EXPECT_EQ(EncodeText("{\"a\":1}"), "{\"a\":1}");

    // Long ASCII stretches between Arabic words, converted where they stand.
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += std::string(static_cast<std::size_t>(i * 3), 'x') + kArabic;
    const std::string encoded = EncodeText(text);
    // kArabic takes 11 bytes in the code page, so each of the 50 copies shrinks by its UTF-8 size
    // less 11. The x runs, of 0 to 147 characters, keep their size.
    EXPECT_EQ(encoded.size(), text.size() - 50 * (kArabic.size() - 11));
    EXPECT_EQ(DecodeText(encoded), text);
}

TEST(CodePage, ACharacterOutsideTheCodePageKeepsTheWholeTextInUtf8)
{
    struct Case {
        const char* codePage;
        std::string text;
    };
    const Case cases[] = {
        {"1256", "سجل 中文"},
        {"1256", "\xF0\x9F\x98\x80"},
        {"1252", kArabic},
        // Bytes that would read as a byte-order mark are not left bare either.
        {"1256", "ï»؟abc"},
    };
    for (const Case& c : cases) {
        test::ScopedEnv env("TARVIK_CODEPAGE", std::string(c.codePage));
        const std::string bytes = EncodeText(c.text);
        // The mark is the UTF-8 byte-order mark, and the text after it is the input's UTF-8 left
        // whole, with no part converted.
        EXPECT_EQ(bytes, "\xEF\xBB\xBF" + c.text) << c.codePage << " " << c.text;
        EXPECT_EQ(DecodeText(bytes), c.text);
    }
}

TEST(CodePage, AByteOrderMarkChoosesTheEncoding)
{
    test::ScopedEnv env("TARVIK_CODEPAGE", std::nullopt);
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    };
    // Without a mark the bytes are read in the active code page, here 1256. With a UTF-8 mark an
    // invalid byte becomes U+FFFD, and UTF-16 in either byte order becomes UTF-8, surrogate pairs
    // included.
    const Case cases[] = {
        {"\xEF\xBB\xBF\xD8\xAC", TextEncoding::Utf8, "ج"},
        {"\xEF\xBB\xBF"
         "a\xFF"
         "b",
         TextEncoding::Utf8,
         "a\xEF\xBF\xBD"
         "b"},
        {std::string("\xFF\xFE\x2C\x06"
                     "A\0=\xD8\x00\xDE",
                     10),
         TextEncoding::Utf16LE, "جA\xF0\x9F\x98\x80"},
        {std::string("\xFE\xFF\x06\x2C\0A", 6), TextEncoding::Utf16BE, "جA"},
        // A lone surrogate and an odd last byte.
        {std::string("\xFF\xFE\x00\xD8"
                     "A\0"
                     "B",
                     7),
         TextEncoding::Utf16LE,
         "\xEF\xBF\xBD"
         "A\xEF\xBF\xBD"},
        {"\xCC\x80", TextEncoding::CodePage, "ج€"},
        {"", TextEncoding::CodePage, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectEncoding(c.bytes), c.encoding);
        EXPECT_EQ(DecodeText(c.bytes), c.text);
    }
    // A byte that stands for nothing in the code page.
    test::ScopedEnv western("TARVIK_CODEPAGE", std::string("1252"));
    EXPECT_EQ(DecodeText("a\x81"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(CodePage, Utf16Conversions)
{
    EXPECT_EQ(Utf8ToUtf16("Tarvik"), u"Tarvik");
    EXPECT_EQ(Utf8ToUtf16("ج\xF0\x9F\x98\x80"), u"\u062C\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(u"\u062C\U0001F600"), "ج\xF0\x9F\x98\x80");
    // An overlong sequence is refused, and each of its two bytes becomes its own U+FFFD.
    EXPECT_EQ(Utf8ToUtf16("a\xC0\xAF"), u"a\uFFFD\uFFFD");
}

TEST(TextLines, EveryKindOfLineBreakBecomesCrLf)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Each of CR LF, LF and a lone CR ends a line. A break at the very end adds no empty line,
    // while LF followed by CR counts as two breaks with an empty line between them.
    const Case cases[] = {
        {"", {}},
        {"{}", {"{}"}},
        {"a\r\n", {"a"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r", {"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
        // WithCrLfLines must equal splitting and then joining, so it keeps the same empty lines.
        EXPECT_EQ(WithCrLfLines(c.text), JoinLines(c.lines)) << c.text;
    }
    // Every line is ended by CR LF, the last line and the empty one included.
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

} // namespace
} // namespace tarvik
