/** @file
 * Named events for the whole process, with no, one or two arguments:
 *
 *     EventDispatcher<>::Add(EventDef::APP_PAUSE, &owner, onPause);
 *     EventDispatcher<float>::Trigger(EventDef::APP_RESUME, pauseSeconds);
 *
 * A callback is an `EventDispatcher<...>::Func`; copies of one `Func` are the same callback,
 * which is what `Remove` compares (so keep the `Func` you added to remove it later). A
 * subscription given a scene object ends when that object is destroyed (`EventRemover`).
 * Triggers call a snapshot of the list, so a callback may add or remove callbacks of the same
 * event; `TriggerDelayed` takes the list at the time of the call. Each argument form keeps its
 * own events. Main thread only.
 */
#pragma once

#include "foundation/delayed_post.h"
#include "foundation/event_remover.h"
#include "foundation/name_defs.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
class SceneObject;
}

namespace foundation
{

template <class... Args>
class EventDispatcher
{
public:
    /// A callback with identity: copies compare equal, two separately made ones do not.
    class Func
    {
    public:
        Func() = default;
        template <class F>
        requires std::is_invocable_v<F&, Args...> &&(!std::is_same_v<std::decay_t<F>, Func>)Func(F&& f)
            : _fn(std::make_shared<std::function<void(Args...)>>(std::forward<F>(f)))
        {
        }
        void operator()(Args... args) const
        {
            if (_fn && *_fn)
                (*_fn)(args...);
        }
        explicit operator bool() const { return _fn && *_fn; }
        bool operator==(const Func& other) const { return _fn == other._fn; }

    private:
        std::shared_ptr<std::function<void(Args...)>> _fn;
    };
    using FuncList = std::vector<Func>;

    /// Appends `func` to the event's list; with `go`, destroying `go` removes this very pair.
    static void Add(const std::string& eventName, engine::SceneObject* go, Func func)
    {
        if (!func)
            return;
        sEventDict[eventName].push_back(func);
        if (go)
            EventRemover::Add(go, eventName, [eventName, func] { Remove(eventName, func); });
    }
    /// Removes the last occurrence of `func`; the event's entry stays, possibly empty.
    static void Remove(const std::string& eventName, const Func& func)
    {
        auto it = sEventDict.find(eventName);
        if (it == sEventDict.end())
            return;
        FuncList& list = it->second;
        auto found = std::find(list.rbegin(), list.rend(), func);
        if (found != list.rend())
            list.erase(std::next(found).base());
    }
    /// Calls every callback of the event in the order added.
    static void Trigger(const std::string& eventName, Args... args)
    {
        auto it = sEventDict.find(eventName);
        if (it == sEventDict.end() || it->second.empty())
            return;
        const FuncList snapshot = it->second;
        for (const Func& f : snapshot)
            f(args...);
    }
    /// Calls the event's list as it is now after `delay` seconds (0: next frame).
    static void TriggerDelayed(const std::string& eventName, float delay, Args... args)
    {
        auto it = sEventDict.find(eventName);
        if (it == sEventDict.end() || it->second.empty())
            return;
        DelayedPost::Post(
            [snapshot = it->second, ... values = args]()
            {
                for (const Func& f : snapshot)
                    f(values...);
            },
            delay);
    }

    /// Number of callbacks of the event (0 when unknown).
    static int Count(const std::string& eventName)
    {
        auto it = sEventDict.find(eventName);
        return it == sEventDict.end() ? 0 : static_cast<int>(it->second.size());
    }
    static bool HasEvent(const std::string& eventName) { return sEventDict.contains(eventName); }

    // The clear notification and `Clear` belong to the form without arguments.
    static constexpr const char* EVENT_DISPATCHER_CLEAR = "event_dispatcher_clear";
    static void AddOnClear(engine::SceneObject* go, Func func) requires(sizeof...(Args) == 0)
    {
        Add(EVENT_DISPATCHER_CLEAR, go, std::move(func));
    }
    static void RemoveOnClear(const Func& func) requires(sizeof...(Args) == 0)
    {
        Remove(EVENT_DISPATCHER_CLEAR, func);
    }
    /// Tells the clear subscribers, then forgets every event of this form (theirs too).
    static void Clear() requires(sizeof...(Args) == 0)
    {
        Trigger(EVENT_DISPATCHER_CLEAR);
        sEventDict.clear();
    }

    /// Forgets every event of this form without telling anyone (a new app run in one process).
    static void Reset() { sEventDict.clear(); }

private:
    static inline std::map<std::string, FuncList, std::less<>> sEventDict;
};

} // namespace foundation
