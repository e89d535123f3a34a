/*
 * Runs queued jobs on threads started on demand and kept until shutdown. The queue, idle count and
 * stop flag share one mutex, which a worker releases while it waits or runs a job.
 */
#include "tools/statsd/connection_workers.h"

namespace statsd
{

ConnectionWorkers::ConnectionWorkers(std::size_t maxWorkers) : _maxWorkers(maxWorkers > 0 ? maxWorkers : 1)
{
}

ConnectionWorkers::~ConnectionWorkers()
{
    shutdown();
}

// A woken worker counts as idle until it takes its job, so idle workers are compared with queued
// jobs: one idle and two queued starts another.
void ConnectionWorkers::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        // Each queued job needs a worker of its own: a worker holds its connection to the end.
        if (_idle < _jobs.size() && _workers.size() < _maxWorkers && !_stopping)
            _workers.emplace_back([this] { Work(); });
    }
    _wake.notify_one();
}

void ConnectionWorkers::shutdown()
{
    // Joining happens outside the lock, which workers need in order to finish. A second call finds
    // no threads left.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        workers.swap(_workers);
    }
    _wake.notify_all();
    for (std::thread& worker : workers)
        if (worker.joinable())
            worker.join();
}

std::size_t ConnectionWorkers::WorkerCount() const
{
    std::lock_guard lock(_mutex);
    return _workers.size();
}

void ConnectionWorkers::Work()
{
    std::unique_lock lock(_mutex);
    for (;;)
    {
        ++_idle;
        _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
        --_idle;
        if (_jobs.empty())
            return; // stopping
        std::function<void()> job = std::move(_jobs.front());
        _jobs.pop_front();
        lock.unlock();
        job();
        // Destroys what the job captured before the lock is taken again.
        job = nullptr;
        lock.lock();
    }
}

} // namespace statsd
