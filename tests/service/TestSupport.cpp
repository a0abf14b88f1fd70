#include "TestSupport.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvik::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-service-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
}

void QueueDispatcher::runAndWait(const std::function<void()>& proc)
{
    if (std::this_thread::get_id() == mainThread_) {
        proc();
        return;
    }
    Job job{&proc};
    std::unique_lock lock(mutex_);
    pending_.push_back(&job);
    changed_.notify_all();
    changed_.wait(lock, [&] { return job.done; });
}

bool QueueDispatcher::runOne(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return !pending_.empty(); }))
        return false;
    Job* job = pending_.front();
    pending_.pop_front();
    lock.unlock();
    (*job->proc)();
    lock.lock();
    job->done = true;
    changed_.notify_all();
    return true;
}

} // namespace tarvik::test
