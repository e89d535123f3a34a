/*
 * Runs each piece of work on a detached thread while the calling routine polls a shared flag. A
 * count under a mutex covers the running work, so WaitForAll can block on it.
 */
#include "net/background_work.h"

#include "foundation/file_utils.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace foundation;

namespace net
{

namespace
{
std::mutex g_mutex;
std::condition_variable g_allDone;
int g_running = 0;
} // namespace

engine::Routine BackgroundWork::IRun(std::function<void()> work)
{
    // The main thread only polls a flag (a zero wait on a future is not reliable in every
    // standard library).
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(g_mutex);
        ++g_running;
    }
    // The thread shares ownership of the flag, so it may outlive the routine. The release store
    // pairs with the acquire load below and makes the results visible; an exception leaving `work`
    // would end the program.
    std::thread(
        [work = std::move(work), done]
        {
            work();
            done->store(true, std::memory_order_release);
            {
                std::lock_guard lock(g_mutex);
                --g_running;
            }
            g_allDone.notify_all();
        })
        .detach();
    auto ready = engine::WaitUntil([done] { return done->load(std::memory_order_acquire); });
    co_await ready;
}

engine::Routine BackgroundWork::IFileMD5(std::string path, std::shared_ptr<std::string> digest)
{
    std::function<void()> hash = [path, digest] { *digest = FileUtils::GetFileMD5(path); };
    co_await IRun(std::move(hash));
}

void BackgroundWork::WaitForAll(int milliseconds)
{
    std::unique_lock lock(g_mutex);
    // The flag is set before the count drops, so at zero the waiting routines can resume.
    g_allDone.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return g_running == 0; });
}

int BackgroundWork::RunningCount()
{
    std::lock_guard lock(g_mutex);
    return g_running;
}

} // namespace net
