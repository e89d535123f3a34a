/** @file
 * `ConnectionWorkers`: the threads of the statistics server's connections. The HTTP library
 * serves each connection on one worker from accept to close, so a fixed pool lets a handful
 * of slow or idle keep-alive clients hold every worker while real posts wait in the queue.
 * This pool starts a new worker whenever none is idle, up to `maxWorkers`, and keeps the
 * ones it started (their number follows the most connections seen at once, so memory stays
 * flat under a steady load). Only beyond `maxWorkers` open connections do new ones wait.
 */
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

namespace statsd
{

class ConnectionWorkers final : public httplib::TaskQueue
{
public:
    explicit ConnectionWorkers(std::size_t maxWorkers);
    ~ConnectionWorkers() override;

    void enqueue(std::function<void()> job) override;
    /// Lets the workers finish the jobs queued and joins them.
    void shutdown() override;

    std::size_t WorkerCount() const;

private:
    void Work();

    const std::size_t _maxWorkers;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _workers;
    std::size_t _idle = 0;
    bool _stopping = false;
};

} // namespace statsd
