/*
 * Runs a timed choice between watching a video to go on and ending the round. UpdateUI resets the
 * state and starts the ICountDown routine, which each frame advances the time, redraws the number
 * and the ring, and ends in OnThanks at five seconds. Asking for the video freezes the time until
 * its callback either revives the game or lets the count go on.
 */
#include "screens/respawn_panel.h"

#include "ads/ad_ctrl.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "engine/gui/text.h"
#include "engine/sched/time.h"
#include "game/audio_mgr.h"
#include "game/game_ctrl.h"
#include "game/game_main.h"
#include "game/level_ctrl.h"
#include "screens/panel_buttons.h"

#include <cmath>
#include <string>

namespace game
{

void RespawnPanel::Awake()
{
    OnClick(adBtn.Get(), *this, &RespawnPanel::OnClickAd, &AudioMgr::NormalButtonClick);
    OnClick(thanksBtn.Get(), *this, &RespawnPanel::OnThanks);
}

void RespawnPanel::Start()
{
    UpdateUI();
}

void RespawnPanel::UpdateUI()
{
    // Flags left from an earlier offer would freeze the new countdown at 0 or make the ad button
    // ignore taps.
    isPauseTime = false;
    _adPending = false;
    if (engine::Button* button = thanksBtn.Get())
        button->GetObject().SetActive(false);
    // One countdown at a time: the start step and the menu both ask for one on the first opening.
    countDownCor.Start(*this, ICountDown());
}

engine::Routine RespawnPanel::ICountDown()
{
    _timer = 0.0f;
    bool thanksShown = false;
    for (;;)
    {
        if (!isPauseTime)
            _timer += engine::Time::DeltaTime();
        // Rounding up keeps 5 on show until a full second has passed; at 1.2 s, 5 - 1.2 = 3.8
        // shows as 4.
        if (engine::Text* text = timeLeftText.Get())
            text->SetText(std::to_string(static_cast<int>(std::ceil(COUNTDOWN - _timer))));
        if (engine::Image* mask = maskImage.Get())
            mask->SetFillAmount(_timer / COUNTDOWN);
        if (_timer >= COUNTDOWN)
        {
            OnThanks();
            co_return;
        }
        if (!thanksShown && _timer >= COUNTDOWN * 0.5f)
        {
            thanksShown = true;
            if (engine::Button* button = thanksBtn.Get())
                button->GetObject().SetActive(true);
        }
        co_await engine::NextFrame();
    }
}

void RespawnPanel::OnClickAd()
{
    AdCtrl* ads = AdCtrl::InstanceIfAny();
    if (_adPending || !ads || !ads->IsLoadedContinueAd())
        return;
    // Both flags are set before the call, so a callback that arrives at once still finds them to
    // clear; set afterwards, they would keep the countdown frozen.
    isPauseTime = true;
    _adPending = true;
    engine::Handle<RespawnPanel> self(this);
    ads->ShowContinueAds(
        [self]
        {
            if (RespawnPanel* panel = self.Get())
                panel->OnWatchAdSuccess();
        },
        [self]
        {
            if (RespawnPanel* panel = self.Get())
                panel->OnWatchAdReviveFailed();
        });
}

// The countdown goes on from the time where it stood, and the video can be asked for again.
void RespawnPanel::OnWatchAdReviveFailed()
{
    _adPending = false;
    isPauseTime = false;
}

void RespawnPanel::OnWatchAdSuccess()
{
    _adPending = false;
    countDownCor.Stop();
    GetObject().SetActive(false);
    GameMain::Upload103("merge_revive", "", "", "");
    isPauseTime = false;
    if (GameCtrl* ctrl = GameCtrl::InstanceIfAny())
        ctrl->ReviveGame();
}

void RespawnPanel::OnThanks()
{
    countDownCor.Stop();
    GetObject().SetActive(false);
    if (GameCtrl* ctrl = GameCtrl::InstanceIfAny())
        ctrl->GameWin();
}

void RespawnPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(adBtn);
    map.Remap(thanksBtn);
    map.Remap(timeLeftText);
    map.Remap(maskImage);
}

} // namespace game
