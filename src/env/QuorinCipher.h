#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The repeating-key additive cipher over bytes: byte i of the data becomes (byte + key[i mod L])
// mod 256, and deciphering subtracts. Every call starts again at the first key byte; an empty key
// leaves the data unchanged. Keys and values are byte strings.
class TQuorinCipher {
public:
    TQuorinCipher() = default;

    const std::string& Key() const { return FKey; }
    void SetKey(std::string key) { FKey = std::move(key); }
    const std::string& Encoded() const { return FEncoded; }
    void SetEncoded(std::string encoded) { FEncoded = std::move(encoded); }
    // DecodeString(Key, Encoded); setting it sets Encoded to EncodeString(Key, value).
    std::string Decoded() const { return DecodeString(FKey, FEncoded); }
    void SetDecoded(std::string_view value) { FEncoded = EncodeString(FKey, value); }
    // Whether Key and Encoded belong to what is saved of the object.
    bool IsStored() const { return FIsStored; }
    void SetIsStored(bool stored) { FIsStored = stored; }

    // The bytes from the stream's position to its end, transformed in place; the position ends at
    // the end of the stream.
    static void EncodeStream(std::string_view Key, std::iostream& Stream);
    static void DecodeStream(std::string_view Key, std::iostream& Stream);
    static std::string EncodeString(std::string_view Key, std::string_view Value);
    static std::string DecodeString(std::string_view Key, std::string_view Value);
    // The whole file, transformed in place; false when it cannot be opened for reading and writing.
    static bool EncodeFile(std::string_view Key, const std::string& FileName);
    static bool DecodeFile(std::string_view Key, const std::string& FileName);
    // Each line that is not empty, in place.
    static void EncodeList(std::string_view Key, std::vector<std::string>& List);
    static void DecodeList(std::string_view Key, std::vector<std::string>& List);

    // The transform itself on a buffer, in place, as if the buffer began at byte `offset` of the data.
    static void EncodeBytes(std::string_view Key, char* data, std::size_t size, std::size_t offset = 0);
    static void DecodeBytes(std::string_view Key, char* data, std::size_t size, std::size_t offset = 0);

private:
    std::string FKey;
    std::string FEncoded;
    bool FIsStored = true;
};

} // namespace tarvik
