/*
 * Writes a packed file as its text arrives. The constructor hands the sink a header at once, each
 * Write deflates into one zlib stream without flushing, and Finish closes that stream. Deflate
 * drains zlib through the fixed FOut buffer, enciphers each chunk at its running offset in the
 * payload and hands it to the sink, so how the text is cut never changes the bytes. Stream owns
 * the z_stream and ends it when the writer goes.
 */
#include "env/PackedStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

#include "env/CodePage.h"
#include "env/QuorinCipher.h"

namespace tarvik {
namespace {

constexpr int kMemoryLevel = 8;
// Compressed bytes handed on at a time.
constexpr std::size_t kOutBytes = 128 * 1024;

// Low byte first, through uint32_t so that a negative value keeps its two's-complement bits: 258
// gives 02 01 00 00.
void AppendInt32(std::string& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((bits >> shift) & 0xFF);
}

std::string PackedHeader(std::string_view tag, int32_t number)
{
    const std::u16string units = Utf8ToUtf16(tag);
    std::string header(kPackedMagic);
    // The count is of UTF-16 units, not bytes: tag "ab" gives 2, then a 0 b 0, each unit low byte
    // first.
    AppendInt32(header, static_cast<int32_t>(units.size()));
    for (const char16_t unit : units) {
        header += static_cast<char>(unit & 0xFF);
        header += static_cast<char>(unit >> 8);
    }
    AppendInt32(header, number);
    return header;
}

} // namespace

struct PackedStreamWriter::Stream {
    Stream()
    {
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kPackedWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            throw std::bad_alloc();
    }
    ~Stream() { deflateEnd(&z); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    z_stream z{};
};

PackedStreamWriter::PackedStreamWriter(TByteSink sink, std::string_view tag, int32_t number, std::string_view key)
    : FStream(std::make_unique<Stream>()), FSink(std::move(sink)), FKey(key), FOut(kOutBytes, '\0')
{
    FSink(PackedHeader(tag, number));
}

PackedStreamWriter::~PackedStreamWriter() = default;

void PackedStreamWriter::Write(std::string_view data)
{
    // zlib counts in 32 bits: feed it in pieces it can count.
    while (!data.empty()) {
        // Each piece is at most UINT_MAX bytes, so the cast to uInt in Deflate never truncates.
        const std::size_t size = std::min<std::size_t>(data.size(), UINT_MAX);
        Deflate(data.substr(0, size), Z_NO_FLUSH);
        data.remove_prefix(size);
    }
}

void PackedStreamWriter::Finish()
{
    Deflate({}, Z_FINISH);
}

void PackedStreamWriter::Deflate(std::string_view data, int flush)
{
    z_stream& z = FStream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    // Until zlib has taken all the input and, at the end, closed the stream.
    do {
        z.next_out = reinterpret_cast<Bytef*>(FOut.data());
        z.avail_out = static_cast<uInt>(FOut.size());
        status = deflate(&z, flush);
        if (status == Z_STREAM_ERROR)
            throw std::logic_error("the packed stream was written after its end");
        const std::size_t made = FOut.size() - z.avail_out;
        if (made > 0) {
            // FPayloadBytes is the key position; the header is neither enciphered nor counted.
            TQuorinCipher::EncodeBytes(FKey, FOut.data(), made, FPayloadBytes);
            FPayloadBytes += made;
            FSink(std::string_view(FOut.data(), made));
        }
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
}

} // namespace tarvik
