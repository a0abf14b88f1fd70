/*
 * Watches folders on Windows for file names that appear through creation or rename, using one
 * overlapped directory read per folder. AwaitChange waits on the reads' events until any one ends
 * or the bound passes. ReadNames then collects the names from each finished read into FNames and
 * starts that read again. The destructor cancels each pending read and waits for it to finish,
 * because the read writes into the watch's buffer.
 */
#include "FolderEvents.h"

#include <windows.h>

#include <system_error>

#include "sys/PathText.h"
#include "sys/windows/ChildStart.h"

namespace tarvik::test {

// Each folder is read by an overlapped ReadDirectoryChangesW, started again after each reading, so
// that no change between two readings is lost.
struct FolderEvents::TWindows {
    struct TWatch {
        sys::windows::THandle folder;
        sys::windows::THandle done;
        OVERLAPPED overlapped{};
        // DWORD alignment is what FILE_NOTIFY_INFORMATION records require.
        alignas(DWORD) char buffer[16384];

        bool Start()
        {
            // The OVERLAPPED is cleared before each new read. Only file-name changes are reported,
            // and FALSE leaves subfolders unwatched.
            overlapped = {};
            overlapped.hEvent = done.get();
            return ::ReadDirectoryChangesW(folder.get(), buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME,
                                           nullptr, &overlapped, nullptr);
        }
    };
    // Held by unique_ptr so each pending read's OVERLAPPED and buffer keep their addresses as the
    // vector grows.
    std::vector<std::unique_ptr<TWatch>> watches;
};

FolderEvents::FolderEvents(const std::vector<std::filesystem::path>& folders) : FWindows(std::make_unique<TWindows>())
{
    for (const std::filesystem::path& folder : folders) {
        auto watch = std::make_unique<TWindows::TWatch>();
        watch->folder = sys::windows::THandle(::CreateFileW(
            folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
        // A manual-reset event stays set until ReadNames resets it.
        watch->done = sys::windows::THandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!watch->folder || !watch->done || !watch->Start())
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                    "watch " + folder.string());
        FWindows->watches.push_back(std::move(watch));
    }
}

FolderEvents::~FolderEvents()
{
    for (const auto& watch : FWindows->watches) {
        ::CancelIoEx(watch->folder.get(), &watch->overlapped);
        DWORD ignored = 0;
        ::GetOverlappedResult(watch->folder.get(), &watch->overlapped, &ignored, TRUE);
    }
}

void FolderEvents::AwaitChange(std::chrono::milliseconds bound)
{
    // Any one finished read ends the wait; which one does not matter, since ReadNames checks them
    // all.
    std::vector<HANDLE> events;
    for (const auto& watch : FWindows->watches)
        events.push_back(watch->done.get());
    ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, static_cast<DWORD>(bound.count()));
}

void FolderEvents::ReadNames()
{
    for (const auto& watch : FWindows->watches) {
        // Each reading that has ended, including one that ends at once on changes already there.
        for (DWORD size = 0; ::GetOverlappedResult(watch->folder.get(), &watch->overlapped, &size, FALSE);) {
            // A size of 0 means the buffer overflowed and the changes were lost, so no entries are
            // read. FileNameLength counts bytes, not characters.
            for (DWORD at = 0; size != 0;) {
                const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch->buffer + at);
                // Only additions and the new name of a rename count; removals and old names are
                // ignored.
                if (change->Action == FILE_ACTION_ADDED || change->Action == FILE_ACTION_RENAMED_NEW_NAME)
                    FNames.push_back(sys::Utf8(std::filesystem::path(
                        std::wstring(change->FileName, change->FileNameLength / sizeof(WCHAR)))));
                // A NextEntryOffset of 0 marks the last record.
                if (change->NextEntryOffset == 0)
                    break;
                at += change->NextEntryOffset;
            }
            ::ResetEvent(watch->done.get());
            // A read that cannot be restarted ends the loop for this folder, and its event stays
            // reset.
            if (!watch->Start())
                break;
        }
    }
}

} // namespace tarvik::test
