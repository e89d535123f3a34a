/** @file
 * `SettingPanel`: the sound switch, contact by mail, the privacy policy and the terms of use
 * (opened in the system browser), and the language panel, which takes the settings' place while
 * it is open. "Sound_State", "Music_State" and "Vibrate_State" are stored ints, 1 = on (the
 * default).
 */
#pragma once

#include "engine/core/component.h"

namespace engine
{
class Button;
class SceneObject;
} // namespace engine

namespace game
{

class ToggleButton;
class LanguagePanel;

class SettingPanel : public engine::Component
{
public:
    static constexpr const char* KEY_SOUND_STATE = "Sound_State";
    static constexpr const char* KEY_MUSIC_STATE = "Music_State";
    static constexpr const char* KEY_VIBRATE_STATE = "Vibrate_State";

    engine::Handle<ToggleButton> soundToggle;
    engine::Handle<ToggleButton> musicToggle;
    engine::Handle<engine::Button> closeBtn;
    engine::Handle<engine::Button> contactBtn;
    engine::Handle<engine::Button> privacyBtn;
    engine::Handle<engine::Button> termsBtn;
    engine::Handle<engine::Button> languageBtn;
    /// The language panel the language button opens (the scene's).
    engine::Handle<LanguagePanel> languagePanel;
    /// The settings' card: it gives way to the language panel while that is open, so one card
    /// with one close button shows (and one dim behind it).
    engine::Handle<engine::SceneObject> cardObj;

    static bool IsSoundOpen();
    static bool IsMusicOpen();
    static bool IsVibrateOpen();

    void OnContactUS();
    void OnOpenPrivacyPolicy();
    void OnOpenTermOfUse();
    void OnClosePanel();
    void OnUpdateSound();
    void OnUpdateMusic();
    void OnClickLanguage();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;
    void LateUpdate(float dt) override;

private:
    void InitToggle();
};

} // namespace game
