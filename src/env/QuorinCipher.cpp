#include "env/QuorinCipher.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

// sign +1 enciphers, -1 deciphers.
void Transform(std::string_view key, char* data, std::size_t size, std::size_t offset, int sign)
{
    if (key.empty())
        return;
    std::size_t k = offset % key.size();
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) + sign * static_cast<unsigned char>(key[k]));
        if (++k == key.size())
            k = 0;
    }
}

void TransformStream(std::string_view key, std::iostream& stream, int sign)
{
    const auto start = stream.tellg();
    std::string rest{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (rest.empty())
        return;
    Transform(key, rest.data(), rest.size(), 0, sign);
    stream.clear();
    stream.seekp(start);
    stream.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    stream.seekg(stream.tellp());
}

bool TransformFile(std::string_view key, const std::string& fileName, int sign)
{
    // Exclusive access while the file is rewritten.
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    bool done = false;
    if (locked) {
        std::fstream file(fileName, std::ios::in | std::ios::out | std::ios::binary);
        if (file) {
            TransformStream(key, file, sign);
            done = static_cast<bool>(file.flush());
        }
    }
    ::close(fd);
    return done;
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
