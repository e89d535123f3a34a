/** @file
 * `BackgroundWork`: runs a piece of work on a thread of its own while a main-thread routine
 * waits for it, for what would stall a frame by as much as its input is large: reading a
 * bundle file's table, the MD5 of a whole bundle, packing a texture. The work touches only
 * what it captured; the routine reads the results once it resumes, on the main thread.
 *
 *     auto digest = std::make_shared<std::string>();
 *     std::function<void()> hash = [path, digest] { *digest = FileUtils::GetFileMD5(path); };
 *     co_await BackgroundWork::IRun(std::move(hash));
 *
 * (The work is a named local, moved in: GCC 12 destroys a temporary made inside a co_await
 * operand twice, and a lambda turned into std::function there is one.)
 */
#pragma once

#include "engine/sched/routine.h"

#include <functional>
#include <memory>
#include <string>

namespace net
{

class BackgroundWork
{
public:
    /// Starts `work` on a new thread and resumes once it has returned (polled each frame).
    static engine::Routine IRun(std::function<void()> work);
    /// The MD5 of a file's bytes (`FileUtils::GetFileMD5`) computed on a thread of its own.
    static engine::Routine IFileMD5(std::string path, std::shared_ptr<std::string> digest);
    /// Blocks up to `milliseconds` until no work runs (tests and tools, between frames).
    static void WaitForAll(int milliseconds);
    /// Work running right now.
    static int RunningCount();
};

} // namespace net
