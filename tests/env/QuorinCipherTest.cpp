/*
 * Checks TQuorinCipher, which encodes by adding the key's bytes to the data modulo 256, cycling
 * through the key, and decodes by subtracting them. The static methods work on strings, on byte
 * ranges given their offset in the whole data, on streams from their read position, on files in
 * place and on lists item by item. An instance holds a key and converts between decoded and
 * encoded text. Each test checks that encoding and decoding are inverses.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "EnvTestSupport.h"
#include "env/QuorinCipher.h"

namespace tarvik {
namespace {

TEST(TQuorinCipher, AddsTheKeyBytesOverAndOverAgain)
{
    struct Case {
        std::string key;
        std::string plain;
        std::string cipher;
    };
    // Worked case: 'Z' plus 1 gives '[', 'e' plus 2 gives 'g', and the seventh byte meets 'Z'
    // again. An empty key leaves the data unchanged, and empty data gives empty output.
    const Case cases[] = {
        // The key's bytes again from the first one after every sixth byte.
        {"Zepdul", std::string(14, '\0'), "ZepdulZepdulZe"},
        {"Zepdul", "\x01\x02\x03\x04\x05\x06\x07", "[gshzra"},
        // Sums past 255 wrap around.
        {"Zepdul", "\xFF\xA6\x90\x9C\x8B\x94", std::string("\x59\x0B\x00\x00\x00\x00", 6)},
        {"\x01", "abc", "bcd"},
        {"", "any bytes \xFF", "any bytes \xFF"},
        {"Zepdul", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TQuorinCipher::EncodeString(c.key, c.plain), c.cipher) << c.key;
        EXPECT_EQ(TQuorinCipher::DecodeString(c.key, c.cipher), c.plain) << c.key;
    }
}

TEST(TQuorinCipher, EveryCallStartsAtTheFirstKeyByte)
{
    // Each call restarts the key, so "defgh" encoded on its own differs from the same bytes
    // encoded within the longer text.
    const std::string once = TQuorinCipher::EncodeString("Zepdul", "abcdefgh");
    EXPECT_EQ(TQuorinCipher::EncodeString("Zepdul", "abc") + TQuorinCipher::EncodeString("Zepdul", "defgh"),
              once.substr(0, 3) + TQuorinCipher::EncodeString("Zepdul", "defgh"));
    EXPECT_NE(once.substr(3), TQuorinCipher::EncodeString("Zepdul", "defgh"));
}

TEST(TQuorinCipher, PiecesAtTheirOffsetsMatchTheWhole)
{
    std::string data(10'000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    for (const std::string& key : {std::string("Zepdul"), std::string("abcdefg"), std::string(5000, 'k') + "x"}) {
        const std::string whole = TQuorinCipher::EncodeString(key, data);
        // The first byte of the data meets the first key byte, and so on around the key.
        for (const std::size_t i : {0u, 1u, 4095u, 4096u, 5000u, 9999u})
            EXPECT_EQ(static_cast<unsigned char>(whole[i]), static_cast<unsigned char>(data[i] + key[i % key.size()]))
                << key.size() << " " << i;
        std::string pieces = data;
        for (const auto& [from, to] : {std::pair{0u, 1000u}, {1000u, 5003u}, {5003u, 9999u}, {9999u, 10'000u}})
            TQuorinCipher::EncodeBytes(key, pieces.data() + from, to - from, from);
        EXPECT_EQ(pieces, whole) << key.size();
        // Without an offset, decoding starts at the first key byte, which matches the whole-data
        // encoding.
        TQuorinCipher::DecodeBytes(key, pieces.data(), pieces.size());
        EXPECT_EQ(pieces, data) << key.size();
    }
}

TEST(TQuorinCipher, StreamsAreTransformedFromTheirPositionToTheirEnd)
{
    std::stringstream stream("head" + std::string(8, '\0'));
    // Only the bytes from the read position on are changed, so "head" stays and the read position
    // ends at the stream's end, 12.
    stream.seekg(4);
    TQuorinCipher::EncodeStream("Zepdul", stream);
    EXPECT_EQ(stream.str(), "headZepdulZe");
    EXPECT_EQ(stream.tellg(), 12);
    // At the end nothing happens.
    TQuorinCipher::EncodeStream("Zepdul", stream);
    EXPECT_EQ(stream.str(), "headZepdulZe");
    stream.seekg(4);
    TQuorinCipher::DecodeStream("Zepdul", stream);
    EXPECT_EQ(stream.str(), "head" + std::string(8, '\0'));
}

TEST(TQuorinCipher, FilesListsAndProperties)
{
    test::TempDir dir;
    const auto file = dir.path() / "data.bin";
    test::WriteFile(file, std::string(7, '\0'));
    EXPECT_TRUE(TQuorinCipher::EncodeFile("Zepdul", file.string()));
    EXPECT_EQ(test::ReadFile(file), "ZepdulZ");
    EXPECT_TRUE(TQuorinCipher::DecodeFile("Zepdul", file.string()));
    EXPECT_EQ(test::ReadFile(file), std::string(7, '\0'));
    // A missing file gives false rather than an exception.
    EXPECT_FALSE(TQuorinCipher::EncodeFile("Zepdul", (dir.path() / "missing").string()));

    std::vector<std::string> list{std::string(2, '\0'), "", std::string(1, '\x01')};
    // Each item starts again at the first key byte: the third item's byte 1 plus 'Z' gives '['.
    TQuorinCipher::EncodeList("Zepdul", list);
    EXPECT_EQ(list, (std::vector<std::string>{"Ze", "", "["}));
    TQuorinCipher::DecodeList("Zepdul", list);
    EXPECT_EQ(list, (std::vector<std::string>{std::string(2, '\0'), "", std::string(1, '\x01')}));

    TQuorinCipher cipher;
    EXPECT_TRUE(cipher.IsStored());
    cipher.SetKey("Zepdul");
    cipher.SetDecoded(std::string(3, '\0'));
    EXPECT_EQ(cipher.Encoded(), "Zep");
    cipher.SetEncoded("[gs");
    EXPECT_EQ(cipher.Decoded(), "\x01\x02\x03");
}

} // namespace
} // namespace tarvik
