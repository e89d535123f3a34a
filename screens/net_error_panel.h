/** @file
 * `NetErrorPanel`: the notice that something needs a connection (a grant asked for offline, a
 * rewarded video that is not there). It stays active in the scene so that its start step
 * registers it; only its visible box (`mainObj`) is shown and hidden. Without a panel in the
 * scene (the economy alone in a test, a scene being loaded) the notice goes out as the host's
 * toast.
 */
#pragma once

#include "engine/core/component.h"

#include <stdexcept>

namespace engine
{
class Button;
}

namespace game
{

class NetErrorPanel : public engine::Component
{
public:
    static constexpr const char* MESSAGE = "Network unavailable, please try again later";
    static inline engine::Handle<NetErrorPanel> sInstance;
    /// The running scene's `NetErrorPanel` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static NetErrorPanel& Instance()
    {
        if (NetErrorPanel* found = sInstance.Get())
            return *found;
        throw std::logic_error("NetErrorPanel: the running scene has none");
    }
    /// The running scene's `NetErrorPanel`, or nullptr when the scene has none.
    static NetErrorPanel* InstanceIfAny() { return sInstance.Get(); }

    engine::Handle<engine::SceneObject> mainObj;
    engine::Handle<engine::Button> okBtn;
    engine::Handle<engine::Button> closeBtn;

    static void ShowPanel();
    /// How often the notice was asked for in this run.
    static int ShownCount() { return s_shownCount; }
    static void Reset() { s_shownCount = 0; }

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;

private:
    static inline int s_shownCount = 0;
};

} // namespace game
