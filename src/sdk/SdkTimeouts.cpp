/*
 * Fills SdkTimeouts from three environment variables and keeps each default that its variable does
 * not replace.
 */
#include "sdk/SdkTimeouts.h"

#include <cstdlib>
#include <limits>

#include "sdk/AttendanceRecord.h"

namespace tarvik {

namespace {

// Changes value only when the variable is set, ParseDecimal accepts it with the int32 maximum as
// its limit, and it is above zero.
void ReadMilliseconds(const char* name, std::chrono::milliseconds& value)
{
    const char* text = std::getenv(name);
    uint64_t ms = 0;
    if (text && protocol::ParseDecimal(text, std::numeric_limits<int32_t>::max(), ms) && ms > 0) {
        value = std::chrono::milliseconds(ms);
    }
}

} // namespace

SdkTimeouts SdkTimeouts::FromEnvironment()
{
    SdkTimeouts t;
    ReadMilliseconds("TARVIK_CONNECT_TIMEOUT_MS", t.connect);
    ReadMilliseconds("TARVIK_ANSWER_TIMEOUT_MS", t.answer);
    ReadMilliseconds("TARVIK_TRANSFER_TIMEOUT_MS", t.transfer);
    return t;
}

} // namespace tarvik
