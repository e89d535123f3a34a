/*
 * Writes a byte array to a temporary file next to the target, then renames it over the target. The
 * constructor runs Run on its own thread, or directly where threads are unavailable, and Run
 * publishes its outcome through two atomics. SaveFile starts a routine that polls those atomics,
 * logs a warning when succeeded() is false, and then invokes the callback.
 */
#include "foundation/async_file_saver.h"

#include "engine/core/debug_log.h"
#include "engine/sched/routine.h"
#include "engine/sched/routine_scheduler.h"
#include "engine/sched/worker_threads.h"

#include <filesystem>
#include <fstream>

namespace foundation
{

AsyncFileSaver::AsyncFileSaver(std::string filePath, std::vector<std::uint8_t> dataToSave)
    : _filePath(std::move(filePath)), _data(std::move(dataToSave))
{
    std::error_code ec;
    const auto folder = std::filesystem::path(_filePath).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    // Without threads (the browser) the write happens here; the waiting routine still sees it
    // done on its next step, as it would a fast thread.
    if (engine::WorkerThreadsAvailable())
        _thread = std::thread([this] { Run(); });
    else
        Run();
}

AsyncFileSaver::~AsyncFileSaver()
{
    // Blocks until the write ends: Run uses the members, and destroying a joinable std::thread
    // calls std::terminate.
    if (_thread.joinable())
        _thread.join();
}

void AsyncFileSaver::Run()
{
    const std::string temporary = _filePath + ".saving";
    bool ok = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(_data.data()), static_cast<std::streamsize>(_data.size()));
        // Flushing first lets errors on buffered bytes reach ok; leaving the scope then closes the
        // file before the rename.
        out.flush();
        ok = static_cast<bool>(out);
    }
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temporary, _filePath, ec);
    if (!ok || ec)
        std::filesystem::remove(temporary, ec);
    _succeeded.store(ok && !ec, std::memory_order_release);
    // Stored last with release, so a poller that sees saved() true also reads the final
    // _succeeded.
    _saved.store(true, std::memory_order_release);
}

namespace
{
// Takes its arguments by value because the coroutine frame outlives the SaveFile call. The
// callback runs after a failed write too.
engine::Routine ISaveFile(std::shared_ptr<AsyncFileSaver> saver,
                          std::function<void(const std::string&)> callback)
{
    auto done = engine::WaitUntil([saver] { return !saver->keepWaiting(); });
    co_await done;
    if (!saver->succeeded())
        engine::DebugLog::LogWarning("AsyncFileSaver: cannot write " + saver->FilePath());
    if (callback)
        callback(saver->FilePath());
}
} // namespace

void AsyncFileSaver::SaveFile(const std::string& filePath, std::vector<std::uint8_t> dataToSave,
                              std::function<void(const std::string&)> callback)
{
    auto saver = std::make_shared<AsyncFileSaver>(filePath, std::move(dataToSave));
    engine::RoutineScheduler::Main().Start(0, ISaveFile(std::move(saver), std::move(callback)));
}

} // namespace foundation
