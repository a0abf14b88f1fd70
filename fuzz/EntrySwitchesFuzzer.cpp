// The program entry's switches as a caller may pass them: arguments split at NUL bytes, looked up
// one by one and as the six switches of the export, whose failure document is then built
// without a terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLineExport.h"
#include "app/FindSwitch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    std::string value;
    for (const std::string_view name : {"IP", "Port", "File", "CType", "PW", "ZKType", ""})
        (void)tarvik::FindSwitch(args, name, value);

    tarvik::TExportSwitches switches;
    if (tarvik::FindExportSwitches(args, switches)) {
        const std::string document = tarvik::BuildExportDocument(switches, nullptr);
        for (const char c : document) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7f)
                __builtin_trap(); // the export's file is ASCII with no control character
        }
    }
    return 0;
}
