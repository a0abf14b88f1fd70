/*
 * Tests the lenient JSON reader. Parse gives an empty optional for text that is not one complete
 * JSON value and accepts raw control characters inside strings. ReadInt, ReadText, ReadBool and
 * ReadDouble each read one member and give a default for a missing or unfitting value. Doc parses
 * a test text and records a failure, then hands back an empty object so the test can go on.
 */
#include "core/JsonReader.h"

#include <gtest/gtest.h>

namespace tarvik::json {
namespace {

nlohmann::json Doc(const char* text)
{
    auto doc = Parse(text);
    EXPECT_TRUE(doc.has_value()) << text;
    return doc.value_or(nlohmann::json::object());
}

TEST(JsonReader, RefusesTextThatIsNotJson)
{
    // A complete object followed by a second closing brace fails like the truncated texts.
    for (const char* text : {"", "{", "not json", "{\"a\":}", "[1,2", "{\"a\":1}}"})
        EXPECT_FALSE(Parse(text).has_value()) << text;
}

TEST(JsonReader, AcceptsRawControlCharactersInsideStrings)
{
    const auto doc = Doc("{\"Note\":\"line1\r\nline2\ttab\x01\",\n\"n\":\t1}");
    EXPECT_EQ(ReadText(doc, "Note"), "line1\r\nline2\ttab\x01");
    EXPECT_EQ(ReadInt(doc, "n"), 1);
    // An escaped quote does not end the string early.
    EXPECT_EQ(ReadText(Doc("{\"q\":\"a\\\"\n\"}"), "q"), "a\"\n");
}

TEST(JsonReader, IntegersAreLenient)
{
    const auto doc = Doc(R"({"i":7,"half":2.5,"half3":3.5,"neg":-2.5,"up":2.6,"s":"12","bad":"x","t":true,
                            "null":null,"obj":{},"big":3000000000,"huge":1e20})");
    struct Case {
        const char* name;
        int32_t value;
    };
    // Halves round to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 2.6 gives 3. "12"
    // gives 12 and true gives 1. 3000000000 and 1e20 do not fit an int32 and read as 0 rather than
    // wrapping.
    for (const Case c : {Case{"i", 7}, Case{"half", 2}, Case{"half3", 4}, Case{"neg", -2}, Case{"up", 3}, Case{"s", 12},
                         Case{"bad", 0}, Case{"t", 1}, Case{"null", 0}, Case{"obj", 0}, Case{"big", 0}, Case{"huge", 0},
                         Case{"missing", 0}})
        EXPECT_EQ(ReadInt(doc, c.name), c.value) << c.name;
}

TEST(JsonReader, TextsBooleansAndNumbersAreLenient)
{
    const auto doc = Doc(R"({"s":"نص","n":12,"f":0.5,"b":false,"null":null,"arr":[1],
                            "one":1,"zero":0,"fz":0.0,"str":"true"})");
    EXPECT_EQ(ReadText(doc, "s"), "نص");
    // A number reads as text in its short form; null, an array or a missing member read as "".
    EXPECT_EQ(ReadText(doc, "n"), "12");
    EXPECT_EQ(ReadText(doc, "f"), "0.5");
    EXPECT_EQ(ReadText(doc, "b"), "false");
    EXPECT_EQ(ReadText(doc, "null"), "");
    EXPECT_EQ(ReadText(doc, "arr"), "");
    EXPECT_EQ(ReadText(doc, "missing"), "");

    EXPECT_TRUE(ReadBool(doc, "one"));
    EXPECT_FALSE(ReadBool(doc, "zero"));
    EXPECT_FALSE(ReadBool(doc, "fz"));
    // The text "true" counts as true, while 0, 0.0, null and a missing member count as false.
    EXPECT_TRUE(ReadBool(doc, "str"));
    EXPECT_FALSE(ReadBool(doc, "null"));
    EXPECT_FALSE(ReadBool(doc, "missing"));

    EXPECT_EQ(ReadDouble(doc, "f"), 0.5);
    EXPECT_EQ(ReadDouble(doc, "n"), 12.0);
    // A text that is not a number reads as 0.0.
    EXPECT_EQ(ReadDouble(doc, "s"), 0.0);
    EXPECT_EQ(ReadDouble(doc, "missing"), 0.0);
}

TEST(JsonReader, MembersOfSomethingThatIsNotAnObjectReadAsDefaults)
{
    // A top-level array has no members, so each read gives its default without failing.
    const auto doc = Doc("[1,2,3]");
    EXPECT_EQ(ReadInt(doc, "a"), 0);
    EXPECT_EQ(ReadText(doc, "a"), "");
}

} // namespace
} // namespace tarvik::json
