/*
 * Lists a folder's operation files (".edf" in any case) as summaries, newest first. Each summary
 * is read through a cache keyed by path, which is reused while the file's size and write time are
 * unchanged. LearnDays then reads the records of recent operations whose days are unknown and
 * stores the days both in the list and, through SetDays, in the cache. The progress callback gets
 * (done, total) before each item and once at the end; returning false stops the work early.
 */
#include "history/OperationList.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "sys/PathText.h"

namespace fs = std::filesystem;

namespace tarvik {

bool IsOperationFileName(const std::string& name)
{
    constexpr std::string_view kExtension = ".edf";
    // A name must have something before the extension and must not start with a dot, so ".edf"
    // alone is rejected.
    if (name.size() <= kExtension.size() || name.front() == '.')
        return false;
    std::string ending = name.substr(name.size() - kExtension.size());
    // Only the ending is lowercased, so "X.EDF" matches.
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending == kExtension;
}

TOperationSummary TOperationCache::Summary(const std::string& path, uint64_t size, int64_t changed)
{
    {
        // The lock is held only for the lookup; the file is read unlocked, so two threads may read
        // the same file, and the later store stands.
        const std::lock_guard lock(FMutex);
        const auto found = FEntries.find(path);
        if (found != FEntries.end() && found->second.size == size && found->second.changed == changed)
            return found->second.summary;
    }
    TOperationSummary summary = ReadOperationSummary(path);
    const std::lock_guard lock(FMutex);
    // Replaces the old entry whole, so days learnt through SetDays for an earlier version of the
    // file are dropped.
    FEntries[path] = Entry{size, changed, summary};
    return summary;
}

void TOperationCache::SetDays(const std::string& path, std::vector<std::pair<int32_t, int32_t>> days)
{
    const std::lock_guard lock(FMutex);
    const auto found = FEntries.find(path);
    // A path not in the cache is ignored.
    if (found == FEntries.end())
        return;
    found->second.summary.Days = std::move(days);
    found->second.summary.DaysKnown = true;
}

std::vector<TOperationSummary> ListOperations(const std::string& folder, TOperationCache& cache,
                                              const TListProgress& progress)
{
    struct Found {
        std::string path;
        uint64_t size;
        int64_t changed;
    };
    std::vector<Found> files;
    std::error_code error;
    // The walk ends quietly at the first directory error; a missing folder gives an empty list.
    for (fs::directory_iterator it(sys::PathOf(folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code statError;
        if (!IsOperationFileName(sys::Utf8(it->path().filename())) || !it->is_regular_file(statError))
            continue;
        const uint64_t size = it->file_size(statError);
        const auto changed = it->last_write_time(statError);
        // A file removed between listing and stat is skipped.
        if (statError)
            continue; // gone meanwhile
        // The write time is kept as a raw tick count, used only to compare with the cached entry.
        files.push_back({sys::Utf8(it->path()), size, static_cast<int64_t>(changed.time_since_epoch().count())});
    }

    std::vector<TOperationSummary> operations;
    operations.reserve(files.size());
    for (const Found& file : files) {
        // Returning false stops reading; the summaries read so far are still sorted and returned.
        if (progress && !progress(operations.size(), files.size()))
            break;
        operations.push_back(cache.Summary(file.path, file.size, file.changed));
    }
    if (progress)
        progress(operations.size(), files.size());
    // Summaries with an error come first, then the rest by OperDate + OperTime, newest first, with
    // ties broken by file name in descending order.
    std::sort(operations.begin(), operations.end(), [](const TOperationSummary& a, const TOperationSummary& b) {
        if (a.Error.empty() != b.Error.empty())
            return !a.Error.empty();
        const double whenA = a.OperDate + a.OperTime;
        const double whenB = b.OperDate + b.OperTime;
        if (whenA != whenB)
            return whenA > whenB;
        return a.FileName > b.FileName;
    });
    return operations;
}

std::string OperationFilePath(const std::string& folder, const TOperationSummary& operation)
{
    return sys::Utf8(sys::PathOf(folder) / sys::PathOf(operation.FileName));
}

void LearnDays(const std::string& folder, std::vector<TOperationSummary>& operations, int32_t firstDay,
               TOperationCache& cache, const TListProgress& progress)
{
    std::vector<TOperationSummary*> wanted;
    // Only readable operations with unknown days whose last move date reaches the period's first
    // day are read.
    for (TOperationSummary& op : operations)
        if (op.Error.empty() && !op.DaysKnown && op.LastMoveDate >= firstDay)
            wanted.push_back(&op);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // Stopping here returns without the final progress call.
        if (progress && !progress(i, wanted.size()))
            return;
        const std::string path = OperationFilePath(folder, *wanted[i]);
        std::vector<std::pair<int32_t, int32_t>> days;
        // When CountOperationDays returns a non-empty text, the operation keeps DaysKnown false
        // and its cache entry is left as it was.
        if (!CountOperationDays(path, days).empty())
            continue;
        wanted[i]->Days = days;
        wanted[i]->DaysKnown = true;
        cache.SetDays(path, std::move(days));
    }
    if (progress)
        progress(wanted.size(), wanted.size());
}

} // namespace tarvik
