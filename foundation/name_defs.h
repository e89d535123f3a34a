/** @file
 * Names the framework shares: stored-settings keys, object tags, event names, layer names.
 */
#pragma once

namespace foundation
{

/// Stored-settings keys.
class KeyDef
{
public:
    static constexpr const char* COINS = "coins";
    static constexpr const char* BGM_MUTE = "bgm_mute";
    static constexpr const char* SOUND_MUTE = "sound_mute";
};

/// Object tags read by the button utilities.
class TagDef
{
public:
    static constexpr const char* BUTTON = "Button";
    static constexpr const char* BUTTON_ALIGNED = "ButtonAligned";
    static constexpr const char* BUTTON_NO_ANIM = "ButtonNoAnim";
};

/// Event names of the event dispatcher.
class EventDef
{
public:
    static constexpr const char* APP_PAUSE = "app_pause";
    static constexpr const char* APP_RESUME = "app_resume";
};

/// Layer names.
class LayerDef
{
public:
    static constexpr const char* HOME = "Home";
};

/// Statistics codes of the framework (none yet).
class StatCode
{
};

} // namespace foundation
