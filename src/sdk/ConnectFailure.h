#pragma once

namespace tarvik {

// Why a connect call failed, as far as the platform and the terminal let it be told.
enum class TConnectFailure {
    None,         // connected
    NoAnswer,     // nothing answered within the deadline
    Refused,      // the computer at the address refused the connection: no terminal on that port
    WrongKey,     // the terminal answered and refused the communication key
    NameNotFound, // the host name could not be looked up
    NotReachable, // a connection kind this platform has no driver for (serial, USB)
};

} // namespace tarvik
