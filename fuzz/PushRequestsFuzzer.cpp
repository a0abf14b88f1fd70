// The push receiver's parsers of outside input: the same bytes as an attendance upload, as
// command results and as a request target. What an upload accepts must come back unchanged
// through the spool's line form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "push/PushBody.h"
#include "push/PushQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tarvik::push;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const AttendanceBody body = ParseAttendanceBody(text);
    if (body.ErrorLine != 0 && !body.Records.empty())
        std::abort(); // a refused body keeps nothing
    for (const PushRecord& r : body.Records) {
        if (!IsRecordTime(r.Time) || r.Pin.empty() || r.Pin.find_first_of("\t\r\n") != std::string::npos)
            std::abort();
        std::string line;
        AppendSpoolLine(line, r);
        const AttendanceBody again = ParseAttendanceBody(line);
        if (again.ErrorLine != 0 || again.Records.size() != 1 || !(again.Records[0] == r))
            std::abort();
    }

    const CommandResults results = ParseCommandResults(text);
    if (results.ErrorLine != 0 && !results.Results.empty())
        std::abort();

    if (const auto target = ParseTarget(text)) {
        if (target->Path.empty() || target->Path.front() != '/')
            std::abort();
    }
    return 0;
}
