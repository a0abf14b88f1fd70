/*
 * Checks a code page converter in both directions against recorded expectations. The first test
 * takes each byte from 0x80 to 0xFF of each table through a converter to UTF-8. It compares the
 * result with Utf8Of of the recorded character, then converts that UTF-8 back and expects the
 * original byte. The second test feeds whole strings and checks the appended output, the count of
 * input bytes consumed and the reason for stopping; the third checks the error raised for an
 * unknown code page name.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/CodePageConverter.h"

namespace tarvik::test {
namespace {

using sys::CodePageConverter;
using Direction = CodePageConverter::Direction;
using Stop = CodePageConverter::Stop;

// Encodes one code point as UTF-8 in one, two or three bytes, so it covers only code points below
// 0x10000, which is all the tables hold. For 0xE9, 0xC0 | (0xE9 >> 6) gives 0xC3 and 0x80 | (0xE9
// & 0x3F) gives 0xA9.
std::string Utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// What glibc's iconv makes of the bytes 0x80 to 0xFF of the code pages that the program's files
// use most (0: no character), recorded from glibc 2.36. Every system's conversion must give the
// same characters, and put each back as the same byte.
struct ByteTable {
    const char* codePage;
    // Indexed by the byte minus 0x80, so 128 entries cover 0x80 to 0xFF.
    std::array<char32_t, 128> characters;
};
const std::vector<ByteTable> kGlibcTables = {
    {"CP1256",
     {
         0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
         0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,
         0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
         0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,
         0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
         0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
         0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
         0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,
         0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
         0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
         0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,
         0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
         0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
         0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,
         0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
         0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
     }},
    {"CP1252",
     {
         0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
         0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
         0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
         0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
         0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
         0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
         0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
         0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
         0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
         0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
         0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
         0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
         0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
         0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
     }},
    {"CP1251",
     {
         0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
         0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
         0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
         0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
         0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
         0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
         0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
         0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
         0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
         0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
         0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
         0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
         0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
         0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
         0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
         0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
     }},
};

TEST(CodePageConverter, EveryByteOfTheSingleByteCodePagesIsTheCharacterGlibcMakesOfIt)
{
    for (const ByteTable& table : kGlibcTables) {
        // One converter per direction is reused for all 128 bytes of a table, which is why each
        // conversion below starts with Reset.
        CodePageConverter toUtf8(table.codePage, Direction::ToUtf8);
        CodePageConverter fromUtf8(table.codePage, Direction::FromUtf8);
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            SCOPED_TRACE(std::string(table.codePage) + " byte " + std::to_string(byte));
            // Byte 0x80 reads entry 0 and byte 0xFF reads entry 127.
            const char32_t expected = table.characters[static_cast<std::size_t>(byte - 0x80)];
            const std::string in(1, static_cast<char>(byte));
            std::string utf8;
            toUtf8.Reset();
            const CodePageConverter::Result result = toUtf8.Convert(in, utf8);
            // A byte with no character must be refused with nothing consumed, and no conversion
            // back is tried for it.
            if (expected == 0) {
                EXPECT_EQ(result.stop, Stop::Invalid);
                EXPECT_EQ(result.converted, 0u);
                continue;
            }
            // ASSERT rather than EXPECT, so a failed conversion ends the whole test, all remaining
            // tables included, instead of piling up comparisons that could only repeat the
            // failure.
            ASSERT_EQ(result.stop, Stop::None);
            EXPECT_EQ(utf8, Utf8Of(expected));
            std::string back;
            fromUtf8.Reset();
            // Converting back must give the same single byte, so no two bytes of one table can
            // share a character.
            EXPECT_EQ(fromUtf8.Convert(utf8, back).stop, Stop::None);
            EXPECT_EQ(back, in);
        }
    }
}

// A conversion goes up to the first sequence it cannot convert and says why it stopped there.
TEST(CodePageConverter, StopsAtTheFirstSequenceItCannotConvertAndSaysWhy)
{
    // converted counts the input bytes consumed before the stop. In the cut-off CP932 case it is
    // 3: the a and one whole two-byte character, while the last lead byte waits for a partner that
    // never comes.
    struct Case {
        const char* codePage;
        Direction direction;
        std::string input;
        std::string output;
        std::size_t converted;
        Stop stop;
    };
    const std::vector<Case> cases = {
        // Arabic, and a Greek letter that code page 1256 lacks (never a look-alike in its place).
        {"CP1256", Direction::FromUtf8, "\xD8\xAC\xD9\x87 \xCE\xB1 x", "\xCC\xE5 ", 5, Stop::Invalid},
        {"CP1256", Direction::FromUtf8, "caf\xC3\xA9", "caf\xE9", 5, Stop::None},
        // Not UTF-8: a lone continuation byte; a character cut off at the end.
        {"CP1256", Direction::FromUtf8, "ab\x80", "ab", 2, Stop::Invalid},
        {"CP1256", Direction::FromUtf8, "ab\xD8", "ab", 2, Stop::Incomplete},
        // Two bytes a character, a lead byte telling which.
        {"CP932", Direction::ToUtf8, "\x93\xFA\x96\x7B!", "\xE6\x97\xA5\xE6\x9C\xAC!", 5, Stop::None},
        {"CP932", Direction::ToUtf8, "a\x93\xFA\x96", "a\xE6\x97\xA5", 3, Stop::Incomplete},
        {"CP932", Direction::FromUtf8, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B", 6, Stop::None},
        {"UTF-8", Direction::ToUtf8, "ok\xFF", "ok", 2, Stop::Invalid},
    };
    // Each case builds a fresh converter, so no state passes from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.input);
        CodePageConverter converter(c.codePage, c.direction);
        // Output starts non-empty, so each case checks that Convert appends after what is already
        // there, even when it stops early, rather than replacing it.
        std::string output = "kept:";
        const CodePageConverter::Result result = converter.Convert(c.input, output);
        EXPECT_EQ(output, "kept:" + c.output);
        EXPECT_EQ(result.converted, c.converted);
        EXPECT_EQ(result.stop, c.stop);
    }
}

TEST(CodePageConverter, AnUnknownCodePageIsAnErrorNamingIt)
{
    // The constructor itself must throw a std::runtime_error whose message names the code page;
    // reaching FAIL means nothing was thrown.
    try {
        CodePageConverter converter("CP99999", Direction::ToUtf8);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unknown code page: CP99999");
    }
}

} // namespace
} // namespace tarvik::test
