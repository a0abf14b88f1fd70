#include <gtest/gtest.h>

#include <sstream>

#include "GroupedLines.h"

namespace tarvik::daemon {
namespace {

TEST(GroupedLines, OneDeviceWritesAsItGoesAndTheOthersComeOutWholeAfterIt)
{
    std::ostringstream out;
    TGroupedLines lines(out);
    lines.Line(1, "B 1");
    lines.Line(0, "A 1");
    lines.Line(2, "C 1");
    EXPECT_EQ(out.str(), "B 1\n") << "the first device to speak writes at once";
    lines.Line(0, "A 2");
    lines.End(0);
    lines.Line(1, "B 2");
    lines.End(1);
    // A has ended and comes out whole; C, still running, takes over and writes as it goes.
    EXPECT_EQ(out.str(), "B 1\nB 2\nA 1\nA 2\nC 1\n");
    lines.Line(2, "C 2");
    EXPECT_EQ(out.str(), "B 1\nB 2\nA 1\nA 2\nC 1\nC 2\n");
    lines.End(2);
    lines.Line(3, "D 1");
    lines.End(3);
    EXPECT_EQ(out.str(), "B 1\nB 2\nA 1\nA 2\nC 1\nC 2\nD 1\n");
}

} // namespace
} // namespace tarvik::daemon
