#pragma once

namespace CLI {
class Validator;
}

namespace tarvik::daemon {

// Checks of option values that are numbers: decimal digits alone (CLI11 itself would read "010" as
// octal and "0x10" as hexadecimal), given on without leading zeros. Any other text fails with
// "'TEXT' is not a device number" (a number an int32_t holds) or "'TEXT' is not a port number
// (0 to 65535)".
CLI::Validator DeviceNumber();
CLI::Validator PortNumber();

} // namespace tarvik::daemon
