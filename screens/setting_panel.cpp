/*
 * Shows the player's settings and keeps the sound choice in the stored preferences. Start connects
 * the buttons and the sound switch; a change of the switch comes back through a callback that
 * stores the state and passes it to AudioMgr. Opening the language panel does not hide the
 * settings directly: LateUpdate checks that panel each frame and swaps the two, so the code that
 * opens or closes it need not do so.
 */
#include "screens/setting_panel.h"

#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "engine/store/prefs.h"
#include "game/audio_mgr.h"
#include "game/global_config.h"
#include "host/nimbo_util.h"
#include "screens/language_panel.h"
#include "screens/panel_buttons.h"
#include "screens/toggle_button.h"

namespace game
{

bool SettingPanel::IsSoundOpen()
{
    // A missing entry reads as 1, so sound is on until it is switched off; a stored value other
    // than 1 counts as off.
    return engine::Prefs::GetInt(KEY_SOUND_STATE, 1) == 1;
}
bool SettingPanel::IsMusicOpen()
{
    return engine::Prefs::GetInt(KEY_MUSIC_STATE, 1) == 1;
}
bool SettingPanel::IsVibrateOpen()
{
    return engine::Prefs::GetInt(KEY_VIBRATE_STATE, 1) == 1;
}

void SettingPanel::Start()
{
    OnClick(closeBtn.Get(), *this, &SettingPanel::OnClosePanel, &AudioMgr::CloseButtonClick);
    OnClick(contactBtn.Get(), *this, &SettingPanel::OnContactUS, &AudioMgr::NormalButtonClick);
    OnClick(privacyBtn.Get(), *this, &SettingPanel::OnOpenPrivacyPolicy, &AudioMgr::NormalButtonClick);
    OnClick(termsBtn.Get(), *this, &SettingPanel::OnOpenTermOfUse, &AudioMgr::NormalButtonClick);
    // The language button leads to the language panel, so a player can find it.
    OnClick(languageBtn.Get(), *this, &SettingPanel::OnClickLanguage, &AudioMgr::NormalButtonClick);
    InitToggle();
}

void SettingPanel::LateUpdate(float /*dt*/)
{
    // Checked late in every frame the settings show, after the taps, the back key and the
    // routines of the frame (the language panel opens and closes by any of them).
    const LanguagePanel* language = languagePanel.Get();
    // Only the card and the dim are switched, never this object, because LateUpdate has to keep
    // running to bring them back. The language panel must not sit under the card: hiding the card
    // would hide it too, and the two would keep flipping.
    const bool covered = language && language->GetObject().ActiveInHierarchy();
    // An active state equal to covered is the wrong one, so the card is touched only on a change:
    // covered and still active hides it, uncovered and inactive shows it.
    if (engine::SceneObject* card = cardObj.Get(); card && card->ActiveSelf() == covered)
        card->SetActive(!covered);
    if (auto* dim = GetComponent<engine::Image>(); dim && dim->IsEnabled() == covered)
        dim->SetEnabled(!covered);
}

void SettingPanel::InitToggle()
{
    ToggleButton* sound = soundToggle.Get();
    if (!sound)
        return;
    // The callback holds a handle and looks the panel up on each call, so a click after the panel
    // is gone finds null and does nothing.
    engine::Handle<SettingPanel> self(this);
    sound->SetCallBack(
        [self]
        {
            if (SettingPanel* panel = self.Get())
                panel->OnUpdateSound();
        });
    sound->SetSelected(IsSoundOpen());
}

void SettingPanel::OnUpdateSound()
{
    const bool on = soundToggle && soundToggle->IsSelected();
    engine::Prefs::SetInt(KEY_SOUND_STATE, on ? 1 : 0);
    AudioMgr::SetAudio(on);
}

void SettingPanel::OnUpdateMusic()
{
    engine::Prefs::SetInt(KEY_MUSIC_STATE, musicToggle && musicToggle->IsSelected() ? 1 : 0);
}

void SettingPanel::OnContactUS()
{
    NimboUtil::sendEmailWithCustomCommonInfo(
        GlobalConfig::contactEmail, GlobalConfig::gameName, {},
        "My problem / suggestion is: ", "Please don't delete the important info below!--");
}

void SettingPanel::OnOpenPrivacyPolicy()
{
    engine::Platform::Host().OpenUrl(GlobalConfig::policyLink);
}

void SettingPanel::OnOpenTermOfUse()
{
    engine::Platform::Host().OpenUrl(GlobalConfig::termsUseLink);
}

void SettingPanel::OnClickLanguage()
{
    if (LanguagePanel* panel = languagePanel.Get())
    {
        panel->GetObject().SetActive(true);
        panel->UpdateUI();
    }
}

void SettingPanel::OnClosePanel()
{
    GetObject().SetActive(false);
}

void SettingPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(soundToggle);
    map.Remap(musicToggle);
    map.Remap(closeBtn);
    map.Remap(contactBtn);
    map.Remap(privacyBtn);
    map.Remap(termsBtn);
    map.Remap(languageBtn);
    map.Remap(languagePanel);
    map.Remap(cardObj);
}

} // namespace game
