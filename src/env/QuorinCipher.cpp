/*
 * Enciphers bytes by adding the key to them byte by byte, modulo 256, and deciphers by subtracting
 * it: the byte at position p of a run is paired with key[p % key size]. The offset says where
 * data[0] sits in that run, so text enciphered in chunks (the packed stream passes its payload
 * count) matches text enciphered at once. Every entry point goes through Transform. Strings and
 * list items each start at key position 0, streams start at their read position, and an empty key
 * leaves data unchanged.
 */
#include "env/QuorinCipher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sys/FileLock.h"
#include "sys/SystemError.h"
#include "sys/PathText.h"

namespace tarvik {
namespace {

// Adds (sign +1, enciphering) or subtracts (-1) key[k], key[k + 1], ... to the bytes.
void AddKey(unsigned char* bytes, const unsigned char* key, std::size_t n, int sign)
{
    // The sign is tested once, not per byte.
    if (sign > 0) {
        for (std::size_t j = 0; j < n; ++j)
            bytes[j] = static_cast<unsigned char>(bytes[j] + key[j]);
    } else {
        for (std::size_t j = 0; j < n; ++j)
            bytes[j] = static_cast<unsigned char>(bytes[j] - key[j]);
    }
}

// The key is laid out again and again over a few kilobytes (on the stack: reading a file must not
// allocate), so that the inner loop is a plain sum of two arrays, which the compiler vectorises.
void Transform(std::string_view key, char* data, std::size_t size, std::size_t offset, int sign)
{
    if (key.empty() || size == 0)
        return;
    std::array<unsigned char, 4096> buffer;
    const bool fits = key.size() <= buffer.size();
    std::size_t period = key.size();
    if (fits) {
        // The largest whole number of keys that fits: a 10-byte key gives 4090 bytes, 409 copies.
        period = buffer.size() / key.size() * key.size();
        for (std::size_t i = 0; i < period; i += key.size())
            std::memcpy(buffer.data() + i, key.data(), key.size());
    }
    // A key longer than the buffer is used in place, with its own length as the period.
    const auto* keyBytes = fits ? buffer.data() : reinterpret_cast<const unsigned char*>(key.data());
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    // With offset 25 and a 10-byte key, k is 5; the first run covers up to 4085 bytes, and later
    // runs start again at 0, since period is a whole number of keys.
    std::size_t k = offset % key.size();
    for (std::size_t i = 0; i < size;) {
        // The laid-out key ends where the key starts again.
        const std::size_t n = std::min(size - i, period - k);
        AddKey(bytes + i, keyBytes + k, n, sign);
        i += n;
        k = 0;
    }
}

void TransformStream(std::string_view key, std::iostream& stream, int sign)
{
    const auto start = stream.tellg();
    // Reads from the get position to the end; the key restarts at that position.
    std::string rest{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (rest.empty())
        return;
    Transform(key, rest.data(), rest.size(), 0, sign);
    stream.clear();
    stream.seekp(start);
    stream.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    // Leaves the get position after the rewritten bytes.
    stream.seekg(stream.tellp());
}

bool TransformFile(std::string_view key, const std::string& fileName, int sign)
{
    // Exclusive access while the file is rewritten.
    try {
        const sys::File held = sys::File::Open(sys::PathOf(fileName), sys::OpenMode::ReadWrite);
        const auto lock = sys::FileLock::TryTake(held, sys::FileLock::Kind::Exclusive);
        // A lock held elsewhere gives false without waiting.
        if (!lock)
            return false;
        std::fstream file(fileName, std::ios::in | std::ios::out | std::ios::binary);
        if (!file)
            return false;
        TransformStream(key, file, sign);
        // The lock is held until held and lock are destroyed on return, after the flush.
        return static_cast<bool>(file.flush());
    } catch (const sys::ESystemError&) {
        return false;
    }
}

void TransformList(std::string_view key, std::vector<std::string>& list, int sign)
{
    for (auto& line : list)
        Transform(key, line.data(), line.size(), 0, sign);
}

} // namespace

void TQuorinCipher::EncodeBytes(std::string_view Key, char* data, std::size_t size, std::size_t offset)
{
    Transform(Key, data, size, offset, 1);
}

void TQuorinCipher::DecodeBytes(std::string_view Key, char* data, std::size_t size, std::size_t offset)
{
    Transform(Key, data, size, offset, -1);
}

void TQuorinCipher::EncodeStream(std::string_view Key, std::iostream& Stream)
{
    TransformStream(Key, Stream, 1);
}

void TQuorinCipher::DecodeStream(std::string_view Key, std::iostream& Stream)
{
    TransformStream(Key, Stream, -1);
}

std::string TQuorinCipher::EncodeString(std::string_view Key, std::string_view Value)
{
    std::string result(Value);
    Transform(Key, result.data(), result.size(), 0, 1);
    return result;
}

std::string TQuorinCipher::DecodeString(std::string_view Key, std::string_view Value)
{
    std::string result(Value);
    Transform(Key, result.data(), result.size(), 0, -1);
    return result;
}

bool TQuorinCipher::EncodeFile(std::string_view Key, const std::string& FileName)
{
    return TransformFile(Key, FileName, 1);
}

bool TQuorinCipher::DecodeFile(std::string_view Key, const std::string& FileName)
{
    return TransformFile(Key, FileName, -1);
}

void TQuorinCipher::EncodeList(std::string_view Key, std::vector<std::string>& List)
{
    TransformList(Key, List, 1);
}

void TQuorinCipher::DecodeList(std::string_view Key, std::vector<std::string>& List)
{
    TransformList(Key, List, -1);
}

} // namespace tarvik
