#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

#include "sys/File.h"

// Packed data files: a header that names the format and the application, then the text (lines
// ending in CR LF, in the code page) compressed as one zlib stream and enciphered with
// TQuorinCipher under the key setting PackKey. Layout, integers 32-bit little-endian:
//   "HC7" as UTF-16LE | tag length in UTF-16 units | tag in UTF-16LE | format number | payload
namespace tarvik {

inline constexpr const char* kPackedTag = "Tarvik";
inline constexpr int32_t kPackedFormat = 1;
// Packed files hold secrets unless the caller says otherwise: the device list holds the
// terminals' communication passwords.
inline constexpr sys::Permissions kPackedFileMode = sys::kSecretFile;
// Nothing this system writes comes near it: a payload that grows past it is refused.
inline constexpr std::size_t kMaxPackedTextBytes = std::size_t{1} << 30;

// Writes the lines, each followed by CR LF, as a packed file with `tag` and `number`. The file is
// written in full under a temporary name and then renamed over `fileName`; on any failure the old
// file stays whole and sys::ESystemError is thrown.
void WritePackedList(const std::vector<std::string>& list, const std::string& fileName, const std::string& tag,
                     int32_t number, sys::Permissions permissions = kPackedFileMode);
// The text as the lines of a packed file with the tag "Tarvik" and the format number 1. True;
// throws like WritePackedList.
bool WritePackedText(const std::string& fileName, const std::string& text,
                     sys::Permissions permissions = kPackedFileMode);

// The bytes of the packed file that WritePackedText writes; the text is taken over.
std::string PackText(std::string text);

// The lines of a packed file whose tag is `tag` (case-sensitive) and whose format number, handed
// out through `number`, is above `lowest`. False, with the list empty, for any other file.
bool ReadPackedList(std::vector<std::string>& list, const std::string& fileName, const std::string& tag,
                    int32_t& number, int32_t lowest);
// The text of a packed file with the tag "Tarvik" and a format number above 0, each line followed
// by CR LF. False, and the text unchanged, for any other file.
bool ReadPackedText(const std::string& fileName, std::string& text);

// A packed file taken apart.
struct PackedContents {
    std::string Tag;
    int32_t FormatNumber = 0;
    std::size_t PayloadBytes = 0; // enciphered and compressed
    std::string Data;             // the payload's bytes, deciphered and decompressed, with room to become UTF-8
};

// The whole packed file as bytes, from text already in its final bytes.
std::string BuildPackedFile(std::string_view data, std::string_view tag, int32_t number, std::string_view key);

// Takes a packed file's bytes apart; empty text on success, else why they were refused. With a
// `tag` the stored tag must be that one; the format number must be above `lowest`. Nothing is
// allocated before the payload is known to decompress to at most `bound` bytes.
std::string ParsePackedFile(std::string_view file, std::optional<std::string_view> tag, int32_t lowest,
                            std::string_view key, std::size_t bound, PackedContents& contents);
// The text of a packed file's contents, each line followed by CR LF; the contents are taken over.
std::string UnpackText(PackedContents contents);

// ParsePackedFile for a file on disk, with the key setting and kMaxPackedTextBytes. Where the
// system refused the file, `systemError` (when given) gets the system's error code, so that a
// reader can say the reason in its user's language.
std::string ReadPackedFile(const std::string& fileName, std::optional<std::string_view> tag, int32_t lowest,
                           PackedContents& contents, std::error_code* systemError = nullptr);

// The start of a packed file's text (tag "Tarvik", any format number above 0) for readers that need
// only its beginning: the payload is read, deciphered and inflated a piece at a time, each piece
// of text bytes (before any decoding) handed to `take` until it returns false or the text ends.
// Empty text when it stopped or the stream ended whole, else why the file was refused.
std::string ReadPackedFileStart(const std::string& fileName, const std::function<bool(std::string_view)>& take);

} // namespace tarvik
