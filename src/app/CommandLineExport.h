#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "sdk/TerminalSdk.h"

namespace tarvik {

// The six switches of the command-line export, as typed: none is trimmed; only "Port" and "PW"
// are ever read as numbers.
struct TExportSwitches {
    std::string IP, Port, File, CType, PW, ZKType;
};

// Looks the six switches up in order ("IP", "Port", "File", "CType", "PW", "ZKType"), stopping at
// the first that is missing. True when all six are there.
bool FindExportSwitches(std::span<const std::string> Args, TExportSwitches& Switches);

// Connects to the terminal, reads its status and serial number and, as "CType" says, its whole
// attendance log ("Log") or clears it ("Clear"), and gives the result document in its file
// form: compact, plain ASCII with escapes. `sdk` is the export's own SDK object; none (when it
// could not be made) or a "Port" that is not a decimal number gives the failure status
// without connecting.
std::string BuildExportDocument(const TExportSwitches& Switches, TerminalSdk* sdk);

// The whole export: the document built through a new network SDK object, written to the "File"
// path (created, or emptied and rewritten). 0 when the file is written; else one line on
// `errors` naming the file and the reason, and 1.
int RunCommandLineExport(const TExportSwitches& Switches, std::ostream& errors);

} // namespace tarvik
