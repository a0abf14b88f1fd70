#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tarvik {

// Hands the pieces that `produce` makes on a thread of its own to `consume` on the calling thread,
// in order, with at most `depth` pieces waiting between them: making and using the pieces take a
// core each, and the memory is that of a few pieces. `emit` takes the piece's text and leaves an
// empty string (with room from an earlier piece) in its place.
//
// When either side throws, the other stops at its next piece and the first error is thrown here,
// after the producing thread has ended.
using TPieceEmitter = std::function<void(std::string& piece)>;
void RunPipelined(const std::function<void(const TPieceEmitter& emit)>& produce,
                  const std::function<void(std::string_view piece)>& consume, std::size_t depth);

} // namespace tarvik
