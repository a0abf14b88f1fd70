/*
 * Checks RunPipelined, which gives a producer an emitter and passes every emitted piece to a
 * consumer, with a depth as its third argument. The first test shows that the consumer gets the
 * producer's pieces unchanged and in order, at depth 1 and at depth 4, and that emit leaves the
 * producer's string empty. The second test shows that the first exception on either side ends both
 * sides and is rethrown to the caller.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "env/PiecePipeline.h"

namespace tarvik {
namespace {

TEST(PiecePipeline, PiecesArriveWholeAndInOrder)
{
    for (const std::size_t depth : {1, 4}) {
        std::string made, used;
        RunPipelined(
            [&](const TPieceEmitter& emit) {
                for (int i = 0; i < 1000; ++i) {
                    std::string piece = std::to_string(i) + ",";
                    made += piece;
                    emit(piece);
                    // emit takes the piece's content and leaves the producer's string empty, so
                    // the same string can be filled again on the next round.
                    EXPECT_TRUE(piece.empty());
                }
            },
            [&](std::string_view piece) { used += piece; }, depth);
        EXPECT_EQ(used, made) << depth;
    }
}

// A failing side must not leave the other waiting for ever: the call ends with the first error.
TEST(PiecePipeline, AFailureOnEitherSideEndsBothAndReachesTheCaller)
{
    const auto endless = [](const TPieceEmitter& emit) {
        for (;;) {
            std::string piece = "x";
            emit(piece);
        }
    };
    int used = 0;
    // The producer never returns on its own, so only the consumer's throw on the tenth piece can
    // end this call; ending at all proves the producer was stopped.
    EXPECT_THROW(RunPipelined(
                     endless,
                     [&](std::string_view) {
                         if (++used == 10)
                             throw std::runtime_error("disk full");
                     },
                     2),
                 std::runtime_error);
    // Exactly ten pieces were consumed, so no piece reached the consumer after it threw.
    EXPECT_EQ(used, 10);

    used = 0;
    EXPECT_THROW(RunPipelined(
                     [](const TPieceEmitter& emit) {
                         std::string piece = "x";
                         emit(piece);
                         throw std::invalid_argument("no place in the code page");
                     },
                     [&](std::string_view) { ++used; }, 2),
                 std::invalid_argument);
    // The piece emitted before the producer threw still reaches the consumer before the error is
    // rethrown.
    EXPECT_EQ(used, 1);
}

} // namespace
} // namespace tarvik
