#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarvik {

inline constexpr std::string_view kPackedMagic{"H\0C\0"
                                               "7\0",
                                               6};
// The payload's zlib settings, which every packed file keeps: the default level, window bits 15,
// memory level 8, the default strategy.
inline constexpr int kPackedWindowBits = 15;

// A packed file made as its text arrives: the header at once, then each piece deflated into the
// payload's one zlib stream as it comes, enciphered and handed on, so the whole text need never be
// held. The bytes are those of the same text packed at once, however it is cut into pieces.
class PackedStreamWriter {
public:
    using TByteSink = std::function<void(std::string_view bytes)>;

    PackedStreamWriter(TByteSink sink, std::string_view tag, int32_t number, std::string_view key);
    ~PackedStreamWriter();
    PackedStreamWriter(const PackedStreamWriter&) = delete;
    PackedStreamWriter& operator=(const PackedStreamWriter&) = delete;

    // The next bytes of the text, in their final form (line ends, code page).
    void Write(std::string_view data);
    // Ends the zlib stream and hands on its last bytes.
    void Finish();

private:
    void Deflate(std::string_view data, int flush);

    struct Stream;
    std::unique_ptr<Stream> FStream;
    TByteSink FSink;
    std::string FKey;
    std::string FOut;
    std::size_t FPayloadBytes = 0;
};

} // namespace tarvik
