/*
 * Keeps one process-wide atomic flag, initially true; its relaxed accesses order no other memory
 * between threads.
 */
#include "engine/sched/worker_threads.h"

#include <atomic>

namespace engine
{
namespace
{
std::atomic<bool> s_available{true};
}

bool WorkerThreadsAvailable()
{
    return s_available.load(std::memory_order_relaxed);
}

void SetWorkerThreadsAvailable(bool available)
{
    s_available.store(available, std::memory_order_relaxed);
}

} // namespace engine
