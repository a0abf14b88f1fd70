#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tarvik::sys {

// Converts text between a code page and UTF-8 in one direction, with the system's own tables:
// glibc's iconv here, MultiByteToWideChar and WideCharToMultiByte on Windows (without best-fit
// replacements: a character without its own place in the code page does not convert).
class CodePageConverter {
public:
    enum class Direction { ToUtf8, FromUtf8 };

    // A code page named as iconv names it ("CP1256", "UTF-8"; on Windows only "CP<number>" and
    // "UTF-8" are known). Throws std::runtime_error "Unknown code page: <name>" when the system
    // does not know it.
    CodePageConverter(const std::string& codePage, Direction direction);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    // Where a conversion stopped before the end of its input.
    enum class Stop {
        None,       // it converted everything
        Invalid,    // at a sequence that stands for no character, or whose character has no place
        Incomplete, // at a character cut off by the end of the input
    };
    struct Result {
        std::size_t converted; // bytes of the input converted
        Stop stop;
    };
    // Converts `input` from its start, appending to `output`, up to its end or the first
    // sequence it cannot convert.
    Result Convert(std::string_view input, std::string& output);
    // Forgets any shift state that earlier calls left (for the code pages that have one).
    void Reset();

private:
    struct State;
    std::unique_ptr<State> FState;
};

} // namespace tarvik::sys
