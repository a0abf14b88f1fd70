/*
 * Converts text between a named code page and UTF-8 through one iconv descriptor held in State.
 * That descriptor keeps its shift state from one Convert call to the next until Reset. Convert
 * appends to the output and reports how many input bytes it used and why it stopped, so a caller
 * can keep an incomplete tail for its next call.
 */
#include "sys/CodePageConverter.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace tarvik::sys {

struct CodePageConverter::State {
    iconv_t handle;
};

CodePageConverter::CodePageConverter(const std::string& codePage, Direction direction)
{
    const bool toUtf8 = direction == Direction::ToUtf8;
    // iconv_open takes the target encoding first, then the source.
    const iconv_t handle = ::iconv_open(toUtf8 ? "UTF-8" : codePage.c_str(), toUtf8 ? codePage.c_str() : "UTF-8");
    if (handle == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("Unknown code page: " + codePage);
    FState = std::make_unique<State>(State{handle});
}

CodePageConverter::~CodePageConverter()
{
    ::iconv_close(FState->handle);
}

// Text already in output stays in front; the string is grown past it and then cut back to what was
// written.
CodePageConverter::Result CodePageConverter::Convert(std::string_view input, std::string& output)
{
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t used = output.size();
    // Room for twice the input plus 16 bytes: 10 input bytes add 36.
    output.resize(used + input.size() * 2 + 16);
    for (;;) {
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const std::size_t result = ::iconv(FState->handle, &in, &inLeft, &out, &outLeft);
        used = output.size() - outLeft;
        // Either iconv succeeded or it used all the input; the spare room is cut off.
        if (result != static_cast<std::size_t>(-1) || inLeft == 0) {
            output.resize(used);
            return {input.size() - inLeft, Stop::None};
        }
        // The output is full. Because in and inLeft have advanced, doubling the buffer and looping
        // resumes where iconv stopped.
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        output.resize(used);
        // EINVAL means the input ends inside a character; any other error means an invalid
        // sequence at the reported count.
        return {input.size() - inLeft, errno == EINVAL ? Stop::Incomplete : Stop::Invalid};
    }
}

// Calling iconv with null arguments returns the descriptor to its initial shift state.
void CodePageConverter::Reset()
{
    ::iconv(FState->handle, nullptr, nullptr, nullptr, nullptr);
}

} // namespace tarvik::sys
