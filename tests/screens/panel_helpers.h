/** @file
 * What the panels' tests share: ending a round by a fruit held above the fail line, reports
 * of an event code that reached the world's statistics server, stepping past a panel's first
 * half second, a host that records the links
 * it is asked to open or that speaks a given language, and finding the panels' parts.
 */
#pragma once

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/text.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/platform.h"
#include "engine/store/prefs.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/level_ctrl.h"
#include "screens/language_panel.h"
#include "screens/main_menu.h"
#include "screens/panel_guard.h"
#include "screens/setting_panel.h"
#include "tests/game/game_world.h"
#include "ui/language_ctrl.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace screens_test
{

/// Holds a fruit above the fail line until the round ends (the revive offer opens).
inline bool ReachGameOver(game_test::TestWorld& w)
{
    game::BoxObj& high = w.SpawnFruit(2, 3.0f, 0.0f, game::BoxState::Create);
    const float lineY = w.FailLine().GetTransform().LocalPosition().y;
    const engine::Vec3 p = high.GetTransform().LocalPosition();
    high.GetTransform().SetLocalPosition({p.x, lineY + high.GetHalfHeightY() + 0.3f, p.z});
    return w.StepUntil([&] { return w.RunningLevel().LevelState() == game::LevelState::GameOver; }, 60 * 4)
        .has_value();
}

/// Steps past the first half second of a panel just opened, in which presses do not reach it.
inline void StepPastOpening(game_test::TestWorld& w)
{
    w.StepSeconds(game::PanelGuard::GUARD_SECONDS + 0.05);
}

/// The reports of event code `event` on the world's server, once the queue has settled.
inline std::size_t CountQueued(game_test::TestWorld& w, const std::string& event)
{
    w.StepUntilReported(event, 1, 120);
    w.StepUntilReported(event, 1000, 10);
    return w.ReportedCount(event);
}

/// A desktop host whose links (and mails) are recorded instead of opened.
inline void InstallRecordingHost(std::vector<std::string>& opened)
{
    engine::HostSettings host;
    host.openLinks = true;
    host.urlOpener = [&opened](const std::string& url)
    {
        opened.push_back(url);
        return true;
    };
    engine::Platform::SetHost(std::make_unique<engine::DesktopHostApplication>(host));
}

/// A desktop host on a device set to `locale`; `stored` is the player's stored language.
inline void InstallHostWithLanguage(const std::string& locale, int stored)
{
    engine::HostSettings host;
    host.openLinks = false;
    host.language = locale;
    engine::Platform::SetHost(std::make_unique<engine::DesktopHostApplication>(host));
    if (stored == -1)
        engine::Prefs::DeleteKey(ui::LanguageCtrl::KEY_PLAYER_LANGUAGE);
    else
        engine::Prefs::SetInt(ui::LanguageCtrl::KEY_PLAYER_LANGUAGE, stored);
    // The start-up (a new boot) chooses the language again, as a new process does.
}

/// The text of the object named `name` below `root`.
inline std::string TextOfWord(engine::SceneObject& root, const std::string& name)
{
    engine::SceneObject* obj = root.FindDeep(name);
    engine::Text* text = obj ? obj->GetComponent<engine::Text>() : nullptr;
    if (!text)
        throw std::logic_error("no text \"" + name + "\" below " + root.Name());
    return text->GetText();
}

inline game::LanguagePanel& LanguagePanelOf(game::MainMenu& menu)
{
    return *menu.settingPanel->languagePanel;
}

/// The grid item of `language` (wherever it stands in the grid now).
inline engine::SceneObject& LanguageItem(game::LanguagePanel& panel, ui::GameLanguage language)
{
    engine::SceneObject* item =
        panel.gridTrans->Find("Language" + std::to_string(static_cast<int>(language)));
    if (!item)
        throw std::logic_error("no language item");
    return *item;
}

} // namespace screens_test
