#include "screens/net_error_panel.h"

#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "foundation/log.h"

namespace game
{

void NetErrorPanel::ShowPanel()
{
    ++s_shownCount;
    Log::printc("NetErrorPanel ShowPanel");
    if (s_showHook)
    {
        s_showHook();
        return;
    }
    engine::Platform::Host().ShowToast(MESSAGE);
}

} // namespace game
