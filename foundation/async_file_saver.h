/** @file
 * `AsyncFileSaver`: writes a whole byte array to a file on a thread of its own. The bytes go
 * to a temporary file beside the target and are renamed over it, so a reader (or a crash)
 * sees the old file or the new one, never half of one. A routine waits on it with
 * `co_await WaitUntil([saver] { return !saver->keepWaiting(); })`; the main thread only polls.
 *
 * `SaveFile` runs that wait as a routine on the engine's main scheduler (foundation sits below
 * the framework's task scheduler) and then calls back with the path.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace foundation
{

class AsyncFileSaver
{
public:
    AsyncFileSaver(std::string filePath, std::vector<std::uint8_t> dataToSave);
    ~AsyncFileSaver();
    AsyncFileSaver(const AsyncFileSaver&) = delete;
    AsyncFileSaver& operator=(const AsyncFileSaver&) = delete;

    bool saved() const { return _saved.load(std::memory_order_acquire); }
    /// Whether the write succeeded (read once `saved`).
    bool succeeded() const { return _succeeded.load(std::memory_order_acquire); }
    bool keepWaiting() const { return !saved(); }
    const std::string& FilePath() const { return _filePath; }

    /// Saves on a thread, then (on the main thread) calls `callback` with the path.
    static void SaveFile(const std::string& filePath, std::vector<std::uint8_t> dataToSave,
                         std::function<void(const std::string&)> callback);

private:
    void Run();

    std::string _filePath;
    std::vector<std::uint8_t> _data;
    std::atomic<bool> _saved{false};
    std::atomic<bool> _succeeded{false};
    std::thread _thread;
};

} // namespace foundation
