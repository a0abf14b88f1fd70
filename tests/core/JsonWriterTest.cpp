#include "core/JsonWriter.h"

#include <clocale>
#include <gtest/gtest.h>
#include <locale>

namespace tarvik {
namespace {

TEST(JsonNumber, WritesGeneralDecimalWithFifteenDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    // 8.5/24 rounds to 0.354166666666667 at fifteen digits, and 45413 + 8.5/24 keeps fifteen
    // digits in all, which leaves ten decimals. 0.00001 stays plain while 1E-6 switches to an
    // exponent with a capital E and no plus sign or leading zeros. 123456789012345 has fifteen
    // digits and stays plain; 1e15 would need sixteen and becomes 1E15.
    const Case cases[] = {
        {0, "0"},
        {45413, "45413"},
        {-3, "-3"},
        {0.5, "0.5"},
        {8.5 / 24, "0.354166666666667"},
        {(14 + 5 / 60.0) / 24, "0.586805555555556"},
        {45413 + 8.5 / 24, "45413.3541666667"},
        {1 / 1440.0, "0.000694444444444444"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1 / 864000000.0, "1.15740740740741E-9"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e300, "1E300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatJsonNumber(c.value), c.text) << c.value;
}

TEST(JsonNumber, IgnoresTheLocalesDecimalSeparator)
{
    // A process whose locale writes "0,5" must still write "0.5".
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // setlocale with nullptr only asks for the current locale; the name is copied because the next
    // setlocale call may overwrite the returned text.
    const std::string saved = previous ? previous : "C";
    bool switched = false;
    // Tries the names in turn and stops at the first one that installs and uses a comma as its
    // decimal point.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ar_EG.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
            switched = true;
            break;
        }
    // The locale is restored before the skip, since GTEST_SKIP returns from the test at once.
    if (!switched) {
        std::setlocale(LC_ALL, saved.c_str());
        GTEST_SKIP() << "no locale with a comma decimal separator is installed";
    }
    EXPECT_EQ(FormatJsonNumber(0.5), "0.5");
    EXPECT_EQ(FormatJsonNumber(45413 + 8.5 / 24), "45413.3541666667");
    JsonWriter w;
    w.BeginObject().Key("n").Number(1234567.25).EndObject();
    EXPECT_EQ(w.Text(), R"({"n":1234567.25})");
    // Restores the saved locale so the tests that follow run under it again.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(JsonWriter, WritesCompactStructures)
{
    JsonWriter w;
    w.BeginObject();
    // The smallest 32-bit integer is written exactly.
    w.Key("a").Integer(-2147483648LL);
    w.Key("b").BeginArray().EndArray();
    w.Key("c").BeginArray().Boolean(true).Boolean(false).BeginObject().EndObject().EndArray();
    // Raw inserts its text as given, without quoting or escaping.
    w.Key("d").Raw(R"({"x":1})");
    w.Key("e").String("");
    w.EndObject();
    EXPECT_EQ(w.Text(), R"({"a":-2147483648,"b":[],"c":[true,false,{}],"d":{"x":1},"e":""})");
}

TEST(JsonWriter, DocumentEscapingKeepsTextButEscapesEveryControlCharacter)
{
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\Att\\", R"("C:\\Att\\")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"line1\nline2\r\n", R"("line1\nline2\r\n")"},
        {"\b\t\f", R"("\b\t\f")"},
        {"\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
        {"/ \x7f", "\"/ \x7f\""},
        {"جهاز البوابة", "\"جهاز البوابة\""},
    };
    for (const Case& c : cases) {
        JsonWriter w;
        w.String(c.in);
        EXPECT_EQ(w.Text(), c.out);
    }
}

TEST(JsonWriter, AsciiEscapingWritesPlainAsciiOnly)
{
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"12/05", R"("12\/05")"},
        {"q\"b\\", R"("q\"b\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x1f", 2), R"("\u0000\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"é", R"("\u00e9")"},
        {"محمد", R"("\u0645\u062d\u0645\u062f")"},
        {"😀", R"("\ud83d\ude00")"},
        {"\xff", R"("\u00ff")"},
    };
    for (const Case& c : cases) {
        JsonWriter w(JsonWriter::Escaping::Ascii);
        w.String(c.in);
        EXPECT_EQ(w.Text(), c.out) << c.in;
    }
}

} // namespace
} // namespace tarvik
