/** @file
 * `AsyncTask`: one piece of long-running work for the task scheduler, identified by its URL,
 * and `AsyncTaskAdapter`, the base every task kind derives from.
 *
 * Tasks are shared objects (`std::shared_ptr`). A task given to the scheduler while another
 * task of the same URL runs does no work of its own: it is chained behind the working task
 * (`duplicatedTask`) and told the working task's result with `isDuplicatedTask` true.
 */
#pragma once

#include "engine/sched/routine.h"

#include <memory>
#include <string>

namespace net
{

class AsyncTask
{
public:
    virtual ~AsyncTask() = default;

    virtual const std::string& url() const = 0;
    /// Group of the running limit; empty for none.
    virtual const std::string& taskTag() const = 0;
    /// Most tasks of the tag running at once; 0 or less: no limit.
    virtual int taskCountLimit() const = 0;
    /// Seconds after a task of the tag ends before the next starts: 0 one frame, below 0 at once.
    virtual float taskIdleTime() const = 0;
    virtual const std::string& taskName() const = 0;
    virtual const std::shared_ptr<AsyncTask>& duplicatedTask() const = 0;
    virtual void SetDuplicatedTask(std::shared_ptr<AsyncTask> task) = 0;
    virtual bool listenUpdate() const = 0;
    virtual void SetListenUpdate(bool listen) = 0;

    /// Each frame while the task runs, if it listens.
    virtual void OnTaskUpdate(bool isDuplicatedTask) = 0;
    /// The work, run by the scheduler to its end.
    virtual engine::Routine DoTask() = 0;
    virtual void OnCancel(bool isDuplicatedTask) = 0;
    /// The task's entry is being removed: release resources.
    virtual void OnClear(bool isDuplicatedTask) = 0;

    /// "TypeName(url)" for messages.
    std::string Describe() const;
};

class AsyncTaskAdapter : public AsyncTask, public std::enable_shared_from_this<AsyncTaskAdapter>
{
public:
    explicit AsyncTaskAdapter(std::string url) : mUrl(std::move(url)) {}

    const std::string& url() const override { return mUrl; }
    const std::string& taskTag() const override { return _taskTag; }
    int taskCountLimit() const override { return _taskCountLimit; }
    float taskIdleTime() const override { return _taskIdleTime; }
    const std::string& taskName() const override { return _taskName; }
    const std::shared_ptr<AsyncTask>& duplicatedTask() const override { return _duplicatedTask; }
    void SetDuplicatedTask(std::shared_ptr<AsyncTask> task) override { _duplicatedTask = std::move(task); }
    bool listenUpdate() const override { return _listenUpdate; }
    void SetListenUpdate(bool listen) override { _listenUpdate = listen; }

    void SetTaskTag(std::string tag) { _taskTag = std::move(tag); }
    void SetTaskCountLimit(int limit) { _taskCountLimit = limit; }
    void SetTaskIdleTime(float seconds) { _taskIdleTime = seconds; }
    void SetTaskName(std::string name) { _taskName = std::move(name); }

    void OnTaskUpdate(bool /*isDuplicatedTask*/) override {}
    void OnCancel(bool /*isDuplicatedTask*/) override {}
    void OnClear(bool /*isDuplicatedTask*/) override {}

    /// Hands the task to the scheduler (`AsyncTaskScheduler::AddTask`).
    void StartTask(bool unique);

protected:
    std::string mUrl;

private:
    std::string _taskTag;
    int _taskCountLimit = 0;
    float _taskIdleTime = 0.0f;
    std::string _taskName;
    std::shared_ptr<AsyncTask> _duplicatedTask;
    bool _listenUpdate = false;
};

} // namespace net
