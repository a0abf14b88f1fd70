#pragma once
// The lines that the import window adds to its log around a run: a separator with the time the
// run started, and after the run one Arabic line per device saying what became of it (the records
// imported and the file they went to, those held instead; whether the terminal was emptied or keeps
// its records; or that it failed, and why), of the log line type that colours it.

#include <string>

#include "core/EnrollDevice.h"
#include "import/DeviceImport.h"
#include "ui/ImportRun.h"

namespace tarvik {

// The separator that opens a run, with the local date and time `now` (a day number and fraction).
TImportLogLine RunSeparatorLine(double now);
// The heading of the summary.
TImportLogLine SummaryHeadingLine();
// What became of `device`, whose operation holds what its import read.
TImportLogLine SummaryLine(const TEnrollDevice& device, const TDeviceImportResult& result);

} // namespace tarvik
