/*
 * Judges the back key on its release, using the time and ad state noted at its press, and hands it
 * to the topmost panel.
 */
#include "screens/back_key.h"

#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/sched/time.h"
#include "screens/panel_guard.h"

namespace game
{

void BackKey::Update(float /*dt*/)
{
    const engine::Input* input = engine::Input::Instance();
    if (!input)
        return;
    if (input->GetKeyDown(engine::Key::Escape))
    {
        _downAt = engine::Time::RealTime();
        _downForAd = engine::Platform::IsShowingFullScreenAd();
    }
    if (!input->BackReleased())
        return;
    if (_downAt < 0.0 || _downForAd || engine::Platform::IsShowingFullScreenAd() ||
        engine::Platform::TookBackThisFrame())
        return;
    PanelGuard* panel = PanelGuard::Topmost(GetObject());
    // The press time counts, not the release: for a panel opened at 10.0 s, a press at 10.4 s is
    // ignored however long it is held.
    if (panel && _downAt >= panel->OpenedAt() + PanelGuard::GUARD_SECONDS)
        panel->OnBackPressed();
}

} // namespace game
