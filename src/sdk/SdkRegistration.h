#pragma once

namespace tarvik {

// Makes sure that the terminal SDK can be used. The SDK layer here is part of the program and
// speaks the terminals' network protocol itself, so there is nothing to register: always true.
inline bool EnsureSdkRegistered()
{
    return true;
}

} // namespace tarvik
