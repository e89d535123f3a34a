/*
 * Registers the scene's panel at its start step and sends each request for the notice to its box,
 * or to the host's toast when there is no box.
 */
#include "screens/net_error_panel.h"

#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "foundation/log.h"
#include "screens/message_box.h"

using namespace foundation;

namespace game
{

void NetErrorPanel::Start()
{
    sInstance = this;
    HideOnClick(okBtn.Get(), mainObj);
    HideOnClick(closeBtn.Get(), mainObj);
}

void NetErrorPanel::ShowPanel()
{
    // Counted before the route is chosen, so a notice that goes out as a toast counts too.
    ++s_shownCount;
    Log::printc("NetErrorPanel ShowPanel");
    NetErrorPanel* panel = sInstance.Get();
    if (engine::SceneObject* main = panel ? panel->mainObj.Get() : nullptr)
    {
        main->SetActive(true);
        return;
    }
    engine::Platform::Host().ShowToast(MESSAGE);
}

void NetErrorPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(mainObj);
    map.Remap(okBtn);
    map.Remap(closeBtn);
}

} // namespace game
