#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/CommandLineExport.h"
#include "sys/DurableFile.h"

namespace tarvik {

// The command-line export's result file while it is written: the document gathered into blocks
// and written to a temporary file beside the target, which takes the target's name, flushed to
// disk, only on Commit. A caller never sees half a file, and a file it has seen survives a power
// cut. Every failure throws sys::ESystemError.
class ExportResultFile final : public ExportDocumentSink {
public:
    // Creates the temporary file, so a folder that is missing or cannot be written fails here,
    // before anything else is done. A target that is an existing folder fails too.
    explicit ExportResultFile(std::string target);

    void Append(std::string_view text) override;
    void ReplaceHead(std::size_t oldHeadSize, std::string_view head) override;
    void Commit();

private:
    void Flush();

    std::string target_;
    std::unique_ptr<sys::DurableWriter> file_;
    std::string block_;
};

} // namespace tarvik
