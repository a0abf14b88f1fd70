#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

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

// Where the result document goes as it is produced.
class ExportDocumentSink {
public:
    virtual ~ExportDocumentSink() = default;
    virtual void Append(std::string_view text) = 0;
    // Puts `head` in place of the first `oldHeadSize` bytes appended so far.
    virtual void ReplaceHead(std::size_t oldHeadSize, std::string_view head) = 0;
};

// Connects to the terminal, reads its status and serial number and, as "CType" says, its whole
// attendance log ("Log", each record appended as it is fetched) or clears it ("Clear"), and
// writes the result document in its file form: compact, plain ASCII with escapes. "Status" is
// "Connected" only when the asked-for work was done: a log not read whole gives "Read Failed - "
// (with the records that came), a refused clear "Clear Failed - ", each followed by the IP and
// Port texts. `sdk` is the export's own SDK object; none (when it could not be made) or a "Port"
// that is not a decimal number gives the failure status without connecting.
void WriteExportDocument(const TExportSwitches& Switches, TerminalSdk* sdk, ExportDocumentSink& out);
// The same document as one text.
std::string BuildExportDocument(const TExportSwitches& Switches, TerminalSdk* sdk);

// The whole export through a new network SDK object. Before the terminal is contacted, the
// switches are checked (a "Log" needs a "ZKType" of 1, 2 or 3) and so is the result file (named,
// in a folder that exists and can be written). The document goes into a temporary file beside
// the "File" path as the records come, and is put in its place, flushed to disk, at the end.
// 0 when the file is written; else one line on `errors` saying why, and 1.
int RunCommandLineExport(const TExportSwitches& Switches, std::ostream& errors);

} // namespace tarvik
