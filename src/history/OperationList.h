#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/OperationSummary.h"

namespace tarvik {

// Whether a name in the folder of imported data is an operation file's: "*.edf", and not the
// hidden temporary name under which a file is still being written.
bool IsOperationFileName(const std::string& name);

// The summaries of operation files already read, each kept while the file keeps its size and its
// time of last change. Shared by the threads that read the folder.
class TOperationCache {
public:
    // The file's summary, read afresh when the file is new or changed since.
    TOperationSummary Summary(const std::string& path, uint64_t size, int64_t changed);
    // Records the file's records per day, learnt from its records.
    void SetDays(const std::string& path, std::vector<std::pair<int32_t, int32_t>> days);

private:
    struct Entry {
        uint64_t size = 0;
        int64_t changed = 0;
        TOperationSummary summary;
    };
    std::mutex FMutex;
    std::unordered_map<std::string, Entry> FEntries;
};

// Told how far a listing has come (files done, files in all); false stops the listing.
using TListProgress = std::function<bool(std::size_t done, std::size_t total)>;

// The operation files of `folder`, newest operation first (files that could not be read come
// first, by name). A folder that cannot be read gives no operations.
std::vector<TOperationSummary> ListOperations(const std::string& folder, TOperationCache& cache,
                                              const TListProgress& progress = {});

// The path of an operation file that ListOperations listed in `folder`: the folder joined with its
// name, as ListOperations found it.
std::string OperationFilePath(const std::string& folder, const TOperationSummary& operation);

// The records per day of each listed operation whose records may fall on `firstDay` or later and
// whose days are not yet known: read from its records, kept in the cache and in `operations`.
// A file that cannot be read keeps its days unknown.
void LearnDays(const std::string& folder, std::vector<TOperationSummary>& operations, int32_t firstDay,
               TOperationCache& cache, const TListProgress& progress = {});

} // namespace tarvik
