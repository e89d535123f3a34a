/*
 * Runs two celebration panels on the same timetable: `UpdateUI` hides the close button, plays the
 * win sound and sets two timers, one for the firework sound and one that brings the button back.
 * The caller activates the panel and then fills it. Only `CongratulationPanel` has a gate,
 * `CanShow`, to be asked beforehand, and only its closing leads to an ad.
 */
#include "screens/congratulation_panel.h"

#include "ads/ad_ctrl.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "engine/sched/time.h"
#include "game/audio_mgr.h"
#include "game/normal_res_ctrl.h"
#include "screens/panel_buttons.h"

namespace game
{
namespace
{
void ShowButton(const engine::Handle<engine::Button>& button, bool shown)
{
    if (engine::Button* b = button.Get())
        b->GetObject().SetActive(shown);
}
} // namespace

// [SECTION] CongratulationPanel

CongratulationPanel::CongratulationPanel()
{
    // `UpdateUI` starts these timers by name, so the strings here and in its `Invoke` calls must
    // stay the same.
    RegisterMethod("PlayFireSound", &CongratulationPanel::PlayFireSound);
    RegisterMethod("EnableCloseButton", &CongratulationPanel::EnableCloseButton);
}

void CongratulationPanel::Start()
{
    OnClick(closeButton.Get(), *this, &CongratulationPanel::OnClosePanel);
}

bool CongratulationPanel::CanShow() const
{
    // In double: the lowest float minus a real time is no float at all.
    const double now = engine::Time::RealTime();
    // Closed at 100 s, the panel is refused at 144 s and passes this test from 145 s on.
    if (now - static_cast<double>(_lastShowTime) < COOLDOWN)
    {
        engine::DebugLog::Log("insert ad time < 45");
        return false;
    }
    // No ad controller counts as a refusal too, since the panel is there to lead into an ad.
    AdCtrl* ads = AdCtrl::InstanceIfAny();
    if (!ads || !ads->IsCanShowInsertAd())
    {
        engine::DebugLog::Log("insert ad first < 180");
        return false;
    }
    return true;
}

void CongratulationPanel::UpdateUI(const std::shared_ptr<engine::Sprite>& sprite)
{
    // The panel is reused, so the button may still be visible from the last showing.
    ShowButton(closeButton, false);
    AudioMgr::PlaySoundStatic("win");
    Invoke("PlayFireSound", 1.0);
    Invoke("EnableCloseButton", 2.5);
    if (engine::Image* image = fruitImage.Get())
        image->SetSprite(sprite);
}

void CongratulationPanel::PlayFireSound()
{
    AudioMgr::PlaySoundStatic("firework");
}

void CongratulationPanel::EnableCloseButton()
{
    ShowButton(closeButton, true);
}

void CongratulationPanel::OnClosePanel()
{
    GetObject().SetActive(false);
    // The cooldown runs from the closing, and starts whether or not an ad follows, as the outcome
    // of the request is not looked at.
    _lastShowTime = static_cast<float>(engine::Time::RealTime());
    if (AdCtrl* ads = AdCtrl::InstanceIfAny())
        ads->TryShowInsertAd();
}

void CongratulationPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(closeButton);
    map.Remap(fruitImage);
}

// [SECTION] NewSkinPanel

NewSkinPanel::NewSkinPanel()
{
    RegisterMethod("PlayFireSound", &NewSkinPanel::PlayFireSound);
    RegisterMethod("EnableCloseButton", &NewSkinPanel::EnableCloseButton);
}

void NewSkinPanel::Start()
{
    OnClick(closeButton.Get(), *this, &NewSkinPanel::OnClosePanel);
}

void NewSkinPanel::UpdateUI(int skinType)
{
    ShowButton(closeButton, false);
    AudioMgr::PlaySoundStatic("win");
    Invoke("PlayFireSound", 1.0);
    Invoke("EnableCloseButton", 2.5);
    // Without the image or the resource controller the old picture stays, while the sounds and the
    // close button go on as usual.
    if (engine::Image* image = fruitImage.Get())
        if (NormalResCtrl* res = NormalResCtrl::InstanceIfAny())
            image->SetSprite(res->GetSkinSprite(skinType, 0));
}

void NewSkinPanel::PlayFireSound()
{
    AudioMgr::PlaySoundStatic("firework");
}

void NewSkinPanel::EnableCloseButton()
{
    ShowButton(closeButton, true);
}

void NewSkinPanel::OnClosePanel()
{
    // Closing here asks for no ad and leaves the other panel's cooldown alone.
    GetObject().SetActive(false);
}

void NewSkinPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(closeButton);
    map.Remap(fruitImage);
}

} // namespace game
