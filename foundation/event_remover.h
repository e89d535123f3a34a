/** @file
 * `EventRemover`: ties an event subscription to a scene object. Destroying the object calls
 * the remover's callback once, which takes the subscription away again.
 */
#pragma once

#include "engine/core/component.h"

#include <functional>
#include <string>

namespace engine
{
class SceneObject;
}

namespace foundation
{

class EventRemover : public engine::Component
{
public:
    using Func = std::function<void()>;

    /// Adds to `go` (when given) a remover carrying `eventName` and `func`.
    static void Add(engine::SceneObject* go, std::string eventName, Func func);

    EventRemover() { m_frameCalls = false; }
    /// A clone removes nothing: the subscription belongs to the original object.
    EventRemover(const EventRemover& other);
    ~EventRemover() override;

    const std::string& EventName() const { return m_EventName; }
    const Func& func() const { return _func; }

protected:
    void OnDestroy() override;

private:
    void RunOnce();

    std::string m_EventName;
    Func _func;
};

} // namespace foundation
