/*
 * Writes and reads the packed file format. BuildPackedFile hands bytes to PackedStreamWriter.
 * Reading takes the header apart with HeaderReader in ParsePackedHeader, then Inflate deciphers
 * the payload with TQuorinCipher and decompresses it. ParsePackedFile inflates twice: first only
 * counting, under a bound, then straight into a buffer of exactly that size. ReadPackedFileStart
 * instead streams the payload from disk a piece at a time. The list and text wrappers convert with
 * EncodeText/DecodeText and the CR LF line helpers, and they write through sys::WriteDurably.
 */
#include "env/PackedFile.h"

#include <zlib.h>

#include <array>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>

#include "env/CodePage.h"
#include "env/PackedStream.h"
#include "env/QuorinCipher.h"
#include "env/Settings.h"
#include "env/TextLines.h"
#include "sys/DurableFile.h"
#include "sys/SystemError.h"
#include "sys/PathText.h"

namespace tarvik {
namespace {

// Low byte first: u'T' (0x0054) becomes the bytes 0x54, 0x00.
std::string Utf16LeBytes(std::u16string_view units)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Reads the header fields in order, never past the end.
class HeaderReader {
public:
    explicit HeaderReader(std::string_view bytes) : FBytes(bytes) {}

    bool Take(std::size_t size, std::string_view& field)
    {
        // Comparing the remaining room, rather than FPos + size, cannot overflow for a huge size.
        // FPos never passes the end, so the subtraction cannot wrap.
        if (FBytes.size() - FPos < size)
            return false;
        field = FBytes.substr(FPos, size);
        FPos += size;
        return true;
    }
    bool TakeInt32(int32_t& value)
    {
        std::string_view field;
        if (!Take(4, field))
            return false;
        uint32_t bits = 0;
        // Little-endian: the bytes 01 00 00 00 read as 1; the loop starts at the most significant
        // byte, the last one.
        for (int i = 3; i >= 0; --i)
            bits = (bits << 8) | static_cast<unsigned char>(field[static_cast<std::size_t>(i)]);
        // Values from 0x80000000 up come out negative, which ParsePackedHeader refuses for the tag
        // length.
        value = static_cast<int32_t>(bits);
        return true;
    }
    std::string_view Rest() const { return FBytes.substr(FPos); }

private:
    std::string_view FBytes;
    std::size_t FPos = 0;
};

// Deciphers and inflates the payload. Without a destination the output is only counted; with
// one, it is written there. Empty text when the payload is exactly one whole zlib stream of at
// most `bound` bytes, whose size is then in `produced`.
std::string Inflate(std::string_view payload, std::string_view key, std::size_t bound, char* destination,
                    std::size_t& produced, std::size_t* highBytes = nullptr)
{
    z_stream stream{};
    // An inflate state that cannot be set up is reported as running out of memory.
    if (inflateInit2(&stream, kPackedWindowBits) != Z_OK)
        throw std::bad_alloc();
    std::array<char, 16384> in{};
    std::array<char, 65536> scratch{};
    std::size_t consumed = 0;
    produced = 0;
    std::string error;
    while (true) {
        if (stream.avail_in == 0 && consumed < payload.size()) {
            const std::size_t size = std::min(in.size(), payload.size() - consumed);
            std::memcpy(in.data(), payload.data() + consumed, size);
            // The cipher is given the block's offset in the payload (consumed, before it grows),
            // so 16 KiB blocks are deciphered in order with their positions.
            TQuorinCipher::DecodeBytes(key, in.data(), size, consumed);
            consumed += size;
            stream.next_in = reinterpret_cast<Bytef*>(in.data());
            stream.avail_in = static_cast<uInt>(size);
        }
        // Output past the destination's end goes to the scratch buffer, to be refused.
        const bool direct = destination != nullptr && produced < bound;
        // avail_out is a uInt, hence the UINT_MAX cap on a large destination.
        const std::size_t room = direct ? std::min<std::size_t>(bound - produced, UINT_MAX) : scratch.size();
        stream.next_out = reinterpret_cast<Bytef*>(direct ? destination + produced : scratch.data());
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        // No progress with every payload byte already fed means the stream was cut short.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && consumed == payload.size()) {
            error = "the payload ends before its zlib stream does";
            break;
        }
        if (status != Z_OK && status != Z_STREAM_END) {
            error = "the payload does not decompress (" + std::string(stream.msg ? stream.msg : zError(status)) + ")";
            break;
        }
        const std::size_t made = room - stream.avail_out;
        // ParsePackedFile asks for highBytes only in the counting pass, where all output lands in
        // scratch. out[i] >> 7 is 1 exactly for bytes from 0x80 up.
        if (highBytes) {
            const auto* out = reinterpret_cast<const unsigned char*>(scratch.data());
            for (std::size_t i = 0; i < made; ++i)
                *highBytes += out[i] >> 7;
        }
        produced += made;
        // In the counting pass this stops at the bound before anything is allocated for the text.
        if (produced > bound) {
            error = "the payload decompresses to more than " + std::to_string(bound) + " bytes";
            break;
        }
        if (status == Z_STREAM_END)
            break;
    }
    // A stream that ended while input was still unread, or before the whole payload was fed in,
    // leaves bytes behind it.
    if (error.empty() && (stream.avail_in != 0 || consumed != payload.size()))
        error = "bytes follow the payload's zlib stream";
    // Reached on every path after a successful init, errors included.
    inflateEnd(&stream);
    return error;
}

std::string ReadWholeFile(const std::string& fileName, std::string& bytes, std::error_code* systemError)
{
    const std::filesystem::path path = sys::PathOf(fileName);
    std::error_code missing;
    // An existing path that is not a regular file is refused before opening. A missing one goes on
    // to Open, whose failure carries the system's code.
    if (std::filesystem::exists(path, missing) && !std::filesystem::is_regular_file(path, missing)) {
        // Only a directory gets a system error code; other non-regular files get only the text.
        if (systemError && std::filesystem::is_directory(path, missing))
            *systemError = std::make_error_code(std::errc::is_a_directory);
        return "not a regular file";
    }
    try {
        bytes = sys::File::Open(path, sys::OpenMode::Read).ReadFrom(0);
    } catch (const sys::ESystemError& error) {
        if (systemError)
            *systemError = error.code();
        return error.Reason();
    }
    return {};
}

// The header's fields into `contents` and the payload's place in `file`; empty text, or why the
// header is refused.
std::string ParsePackedHeader(std::string_view file, std::optional<std::string_view> tag, int32_t lowest,
                              PackedContents& contents, std::string_view& payload)
{
    HeaderReader reader(file);
    std::string_view magic;
    if (!reader.Take(kPackedMagic.size(), magic))
        return "the file is too short for a packed file";
    if (magic != kPackedMagic)
        return "not a packed file (no \"HC7\" mark)";
    int32_t tagLength = 0;
    std::string_view storedTag;
    int32_t number = 0;
    if (!reader.TakeInt32(tagLength))
        return "the file ends inside its header";
    // The cast to size_t keeps 2 * tagLength from overflowing int32_t; a negative length is
    // refused first.
    if (tagLength < 0 || !reader.Take(2 * static_cast<std::size_t>(tagLength), storedTag))
        return "the tag length " + std::to_string(tagLength) + " does not fit in the file";
    if (!reader.TakeInt32(number))
        return "the file ends inside its header";
    // The stored tag is decoded to UTF-8 for Tag and for the message below; an odd trailing byte
    // cannot occur, since the length is 2 * tagLength.
    std::u16string tagUnits(storedTag.size() / 2, u'\0');
    for (std::size_t i = 0; i < tagUnits.size(); ++i)
        tagUnits[i] = static_cast<char16_t>(static_cast<unsigned char>(storedTag[2 * i]) |
                                            static_cast<unsigned char>(storedTag[2 * i + 1]) << 8);
    const std::string tagText = Utf16ToUtf8(tagUnits);
    // The expected tag is encoded to UTF-16LE and compared byte for byte, so the match is exact
    // and case-sensitive.
    if (tag && storedTag != Utf16LeBytes(Utf8ToUtf16(*tag)))
        return "the tag is \"" + tagText + "\", not \"" + std::string(*tag) + "\"";
    // With lowest 0, the format numbers 0 and below are refused.
    if (number <= lowest)
        return "the format number " + std::to_string(number) + " is not above " + std::to_string(lowest);
    contents.Tag = tagText;
    contents.FormatNumber = number;
    payload = reader.Rest();
    return {};
}

} // namespace

std::string BuildPackedFile(std::string_view data, std::string_view tag, int32_t number, std::string_view key)
{
    std::string file;
    // JSON shrinks to a tenth or less: start there and grow as needed.
    file.reserve(data.size() / 8 + 4096);
    PackedStreamWriter packer([&](std::string_view bytes) { file += bytes; }, tag, number, key);
    packer.Write(data);
    packer.Finish();
    return file;
}

std::string ParsePackedFile(std::string_view file, std::optional<std::string_view> tag, int32_t lowest,
                            std::string_view key, std::size_t bound, PackedContents& contents)
{
    PackedContents header;
    std::string_view payload;
    if (std::string error = ParsePackedHeader(file, tag, lowest, header, payload); !error.empty())
        return error;
    // Once to learn the size without keeping anything, then again straight into a buffer of that size.
    std::size_t size = 0;
    std::size_t highBytes = 0;
    if (std::string error = Inflate(payload, key, bound, nullptr, size, &highBytes); !error.empty())
        return error;
    // Room for the text to become UTF-8 where it stands: a byte of a code page past ASCII becomes
    // at most three.
    std::string data;
    // For example, 1000 bytes with 10 of them past ASCII reserve 1020: the 990 ASCII bytes plus 3
    // for each of the 10.
    data.reserve(size + 2 * highBytes);
    data.resize(size);
    // The result is not checked: the same payload and key have already inflated whole to exactly
    // size bytes, so the bound is now size.
    Inflate(payload, key, size, data.data(), size);
    contents.Tag = std::move(header.Tag);
    contents.FormatNumber = header.FormatNumber;
    contents.PayloadBytes = payload.size();
    contents.Data = std::move(data);
    return {};
}

std::string ReadPackedFile(const std::string& fileName, std::optional<std::string_view> tag, int32_t lowest,
                           PackedContents& contents, std::error_code* systemError)
{
    std::string bytes;
    if (std::string error = ReadWholeFile(fileName, bytes, systemError); !error.empty())
        return error;
    return ParsePackedFile(bytes, tag, lowest, PackKey, kMaxPackedTextBytes, contents);
}

std::string ReadPackedFileStart(const std::string& fileName, const std::function<bool(std::string_view)>& take)
{
    // Small pieces: a reader that wants the start alone stops after the first, before zlib has
    // spent time on text it does not want.
    constexpr std::size_t kReadBytes = 4096;
    // The header is parsed from the first read alone, so it must lie within these 4096 bytes; a
    // longer one reads as the file ending inside its header.
    std::string in(kReadBytes, '\0');
    std::string out(kReadBytes, '\0');
    uint64_t offset = 0;
    std::string_view payload;
    z_stream stream{};
    // Ends the inflate state on every return and on throwing. stream starts zeroed, so state is
    // non-null only after inflateInit2 has succeeded.
    struct InflateEnd {
        z_stream& stream;
        ~InflateEnd()
        {
            if (stream.state != nullptr)
                inflateEnd(&stream);
        }
    } end{stream};
    try {
        const sys::File file = sys::File::Open(sys::PathOf(fileName), sys::OpenMode::Read);
        in.resize(file.ReadAt(0, in));
        PackedContents header;
        // payload is a view into in: the part of the first read that follows the header.
        if (std::string error = ParsePackedHeader(in, kPackedTag, 0, header, payload); !error.empty())
            return error;
        // offset is where the next read from the file starts.
        offset = in.size();
        if (inflateInit2(&stream, kPackedWindowBits) != Z_OK)
            throw std::bad_alloc();
        std::size_t deciphered = 0;
        std::string error;
        while (true) {
            if (stream.avail_in == 0) {
                // The rest of the first read is used before the file is read again.
                if (payload.empty()) {
                    // Grown back to full size so that ReadAt can fill up to kReadBytes, then cut
                    // to what was read; a read of 0 bytes means the end of the file.
                    in.resize(kReadBytes);
                    in.resize(file.ReadAt(offset, in));
                    offset += in.size();
                    payload = in;
                }
                if (payload.empty()) {
                    error = "the payload ends before its zlib stream does";
                    break;
                }
                // The bytes are deciphered in place inside in, which payload views.
                char* bytes = const_cast<char*>(payload.data());
                TQuorinCipher::DecodeBytes(PackKey, bytes, payload.size(), deciphered);
                deciphered += payload.size();
                stream.next_in = reinterpret_cast<Bytef*>(bytes);
                stream.avail_in = static_cast<uInt>(payload.size());
                payload = {};
            }
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress with the input at hand; the loop then feeds more,
            // and running out is caught above.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                error =
                    "the payload does not decompress (" + std::string(stream.msg ? stream.msg : zError(status)) + ")";
                break;
            }
            const std::size_t made = out.size() - stream.avail_out;
            // When take returns false the reading stops with an empty error, the same as a stream
            // that ended whole.
            if ((made > 0 && !take(std::string_view(out.data(), made))) || status == Z_STREAM_END)
                break;
        }
        return error;
    } catch (const sys::ESystemError& error) {
        return error.Reason();
    }
}

std::string UnpackText(PackedContents contents)
{
    return WithCrLfLines(DecodeText(std::move(contents.Data)));
}

void WritePackedList(const std::vector<std::string>& list, const std::string& fileName, const std::string& tag,
                     int32_t number, sys::Permissions permissions)
{
    // The lines are joined, encoded into the code page and packed, then written under a temporary
    // name and renamed.
    sys::WriteDurably(sys::PathOf(fileName), BuildPackedFile(EncodeText(JoinLines(list)), tag, number, PackKey), permissions);
}

bool WritePackedText(const std::string& fileName, const std::string& text, sys::Permissions permissions)
{
    // Room for the last line's CR LF, so that a text of one line is copied once only.
    std::string copy;
    copy.reserve(text.size() + 2);
    copy.assign(text);
    // Always true: any failure of WriteDurably throws instead.
    sys::WriteDurably(sys::PathOf(fileName), PackText(std::move(copy)), permissions);
    return true;
}

std::string PackText(std::string text)
{
    // The text gets CR LF line ends before encoding, so that ReadPackedText gives the same lines
    // back.
    return BuildPackedFile(EncodeText(WithCrLfLines(std::move(text))), kPackedTag, kPackedFormat, PackKey);
}

bool ReadPackedList(std::vector<std::string>& list, const std::string& fileName, const std::string& tag,
                    int32_t& number, int32_t lowest)
{
    // Cleared first, so that every false return leaves the list empty.
    list.clear();
    PackedContents contents;
    if (!ReadPackedFile(fileName, tag, lowest, contents).empty())
        return false;
    // number is set only for a file that was accepted.
    number = contents.FormatNumber;
    list = SplitLines(DecodeText(std::move(contents.Data)));
    return true;
}

bool ReadPackedText(const std::string& fileName, std::string& text)
{
    PackedContents contents;
    // text is assigned only after the file was accepted, so a refused file leaves it unchanged.
    if (!ReadPackedFile(fileName, kPackedTag, 0, contents).empty())
        return false;
    text = UnpackText(std::move(contents));
    return true;
}

} // namespace tarvik
