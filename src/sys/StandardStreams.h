#pragma once

namespace tarvik::sys {

// Standard input and output carry bytes as they are: Windows' C runtime would otherwise write each
// "\n" as "\r\n" and end its input at a Ctrl+Z byte. Call before either is used.
void UseBinaryStandardStreams();

} // namespace tarvik::sys
