/*
 * Turns the state of the board and of the open panels into injected touches. Each `Update` takes
 * the first step that applies: count down a held finger, let `PlayScreens` deal with an ad or
 * panel, or wait and then drop the fruit in the launcher. The earlier steps return, so a new touch
 * starts only after the last one was lifted. `_reading` times the screens and `_waited` the drops,
 * and a drop's wait starts over whenever a screen was up.
 */
#include "game/auto_player.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/rect_transform.h"
#include "engine/input/input.h"
#include "engine/platform/ad_placeholder.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/sched/time.h"
#include "foundation/random_generator.h"
#include "game/box_click_area.h"
#include "game/box_obj.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "screens/congratulation_panel.h"
#include "screens/game_win_panel.h"
#include "screens/main_menu.h"
#include "screens/net_error_panel.h"
#include "screens/rating_panel.h"
#include "screens/respawn_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace foundation;

namespace game
{

void AutoPlayer::Press(engine::Vec2 screen)
{
    if (engine::Input* input = engine::Input::Instance())
    {
        input->InjectPointer(pointerId, screen, true);
        _pressedAt = screen;
        // At least one frame, even for a `holdFrames` of 0 or less, since `Update` releases only
        // while counting down from a positive value. With 2, the touch is lifted in the second
        // `Update` after the press.
        _holding = std::max(1, holdFrames);
    }
}

void AutoPlayer::Release()
{
    // The finger lifts where it went down, so the touch reads as a tap and not as a drag.
    if (engine::Input* input = engine::Input::Instance())
        input->InjectPointer(pointerId, _pressedAt, false);
    _holding = 0;
}

void AutoPlayer::OnDisable()
{
    // A disabled player gets no more updates to count the hold down, so the touch would stay
    // pressed.
    if (_holding > 0)
        Release();
}

void AutoPlayer::TapOn(const engine::SceneObject& uiObject)
{
    const auto* rect = engine::GetRectTransform(uiObject);
    if (!rect)
        return;
    // The middle is taken in local space and then transformed, so it holds for any pivot: x from
    // -100 with width 200 gives local 0.
    const engine::Rect r = rect->GetRect();
    // The HUD's canvas draws over the screen: its world space is the screen's pixels.
    const engine::Vec3 p = rect->TransformPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f});
    Press({p.x, p.y});
    _reading = 0.0f;
}

bool AutoPlayer::PlayScreens(float dt)
{
    if (engine::Platform::IsShowingFullScreenAd())
    {
        // Watched to its end, then closed with its own button.
        auto* ads = dynamic_cast<engine::DesktopAdNetwork*>(&engine::Platform::Ads());
        const auto& showing = ads ? ads->Showing() : std::nullopt;
        _reading += dt;
        // `_reading` also runs while the ad plays, not just from its end, so after a long ad the
        // close tap comes without a further wait.
        if (showing && showing->SecondsLeft(engine::Time::RealTime()) <= 0.0 && _reading >= readTime)
        {
            const engine::Rect close =
                engine::AdPlaceholderLayout::For(engine::Screen::Width(), engine::Screen::Height())
                    .closeButton;
            Press({close.x + close.width * 0.5f, close.y + close.height * 0.5f});
            _reading = 0.0f;
        }
        // True even when nothing was tapped, which keeps fruits from being dropped behind the ad.
        return true;
    }
    MainMenu* menu = MainMenu::InstanceIfAny();
    if (!menu)
        return false;
    if (_round.Get() != menu)
    {
        _round = menu;
        _revived = _doubled = false;
    }
    const auto open = [](const auto& panel) { return panel && panel->GetObject().ActiveInHierarchy(); };
    const auto shown = [](const auto& button) { return button && button->GetObject().ActiveInHierarchy(); };
    engine::SceneObject* target = nullptr;
    bool anyOpen = true;
    // Worked out before `_reading` grows, so that the once-a-round flags below are set in the very
    // frame of the tap. With 0.59 read and a `dt` of 0.02, the sum 0.61 passes 0.6 and this frame
    // taps.
    const bool tapNow = _reading + dt >= readTime;
    if (open(menu->respawnPanel))
    {
        RespawnPanel& panel = *menu->respawnPanel;
        if (!_revived && shown(panel.adBtn))
        {
            target = &panel.adBtn->GetObject();
            // Stays false until the tap frame, so the video button remains the target while the
            // panel is being read. After that the branch is skipped and the thanks button is next.
            _revived = tapNow;
        }
        else if (shown(panel.thanksBtn) && !panel.IsPauseTime())
            target = &panel.thanksBtn->GetObject();
    }
    else if (open(menu->gameWinPanel))
    {
        GameWinPanel& panel = *menu->gameWinPanel;
        // Until the total appears there is no target, but the reading time runs on, so the first
        // tap may follow its appearance at once.
        if (panel.totalObj && panel.totalObj->ActiveInHierarchy())
        {
            if (!_doubled && panel.adButton && panel.adButton->IsInteractable())
            {
                target = &panel.adButton->GetObject();
                _doubled = tapNow;
            }
            else if (!panel.IsAdPending())
                target = &panel.restartButton->GetObject();
        }
    }
    else if (open(menu->congratulationPanel))
        target = shown(menu->congratulationPanel->closeButton)
                     ? &menu->congratulationPanel->closeButton->GetObject()
                     : nullptr;
    else if (open(menu->newSkinPanel))
        target =
            shown(menu->newSkinPanel->closeButton) ? &menu->newSkinPanel->closeButton->GetObject() : nullptr;
    else if (open(menu->ratingPanel))
        target = &menu->ratingPanel->closeBtn->GetObject();
    else if (NetErrorPanel* notice = NetErrorPanel::InstanceIfAny();
             notice && notice->mainObj && notice->mainObj->ActiveInHierarchy())
        target = &notice->okBtn->GetObject();
    else
        anyOpen = false;
    if (!anyOpen)
    {
        _reading = 0.0f;
        return false;
    }
    _reading += dt;
    // `TapOn` restarts the reading time, so a panel that stays open is tapped again after another
    // `readTime`.
    if (target && tapNow)
        TapOn(*target);
    return true;
}

void AutoPlayer::Update(float dt)
{
    if (_holding > 0)
    {
        if (--_holding == 0)
            Release();
        return;
    }
    if (PlayScreens(dt))
    {
        _waited = 0.0f;
        return;
    }
    GameCtrl* ctrl = GameCtrl::InstanceIfAny();
    LevelCtrl* level = ctrl ? ctrl->CurLevelCtrl() : nullptr;
    BoxObj* next = level ? level->CurrentThrowBoxObj() : nullptr;
    BoxClickArea* area = level ? level->clickArea.Get() : nullptr;
    if (!next || !area || !level->IsInGame())
    {
        _waited = 0.0f;
        return;
    }
    // The wait belongs to one fruit: a different one in the launcher starts it from zero.
    if (_seen.Get() != next)
    {
        _seen = next;
        _waited = 0.0f;
    }
    _waited += dt;
    if (_waited < thinkTime)
        return;
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera)
        return;
    // The finger goes down at the chosen x, halfway down the screen: over the box, below the
    // launcher and away from the HUD's buttons at the top.
    const float y = camera->GetTransform().Position().y;
    const engine::Vec3 screen = camera->WorldToScreenPoint({ChooseX(*level, *next), y, 0.0f});
    Press({screen.x, screen.y});
    // If the same fruit is still in the launcher after the tap, it is tried again after another
    // full `thinkTime`.
    _waited = 0.0f;
}

float AutoPlayer::ChooseX(const LevelCtrl& level, const BoxObj& next) const
{
    // Surface height along x: the top of the highest fruit covering each of a few columns.
    constexpr int COLUMNS = 24;
    const BoxClickArea* area = level.clickArea.Get();
    const float left = area && area->leftPoint ? area->leftPoint->GetTransform().Position().x : -4.5f;
    const float right = area && area->rightPoint ? area->rightPoint->GetTransform().Position().x : 4.5f;
    float top[COLUMNS];
    // A column that no fruit covers keeps this value and so counts as lower than any covered one.
    std::fill(std::begin(top), std::end(top), -std::numeric_limits<float>::max());
    float bestMatchY = -std::numeric_limits<float>::max();
    float bestMatchX = 0.0f;
    bool match = false;

    // The middle of column `c`: from -4.5 to 4.5 each column is 0.375 wide, so column 0 lies at
    // -4.3125 and column 23 at 4.3125.
    auto columnX = [&](int c) { return left + (right - left) * (static_cast<float>(c) + 0.5f) / COLUMNS; };
    std::vector<const BoxObj*> boxes;
    for (const auto& h : level.LevelBoxList)
        if (const BoxObj* b = h.Get())
            boxes.push_back(b);
    for (const BoxObj* b : boxes)
    {
        const engine::Vec3 p = b->GetTransform().Position();
        const float r = const_cast<BoxObj*>(b)->GetHalfWidthX();
        for (int c = 0; c < COLUMNS; ++c)
        {
            const float dx = columnX(c) - p.x;
            // Fruits are treated as circles: with radius 1, a column 0.6 off the centre is covered
            // up to 0.8 above it.
            if (std::abs(dx) < r)
                top[c] = std::max(top[c], p.y + std::sqrt(r * r - dx * dx));
        }
    }
    for (const BoxObj* b : boxes)
    {
        if (b->CurrentLevel() != next.CurrentLevel())
            continue;
        const engine::Vec3 p = b->GetTransform().Position();
        const float r = const_cast<BoxObj*>(b)->GetHalfWidthX();
        // Reachable when nothing lies on top of it.
        const int c = std::clamp(static_cast<int>((p.x - left) / (right - left) * COLUMNS), 0, COLUMNS - 1);
        // The fruit itself reaches no higher than `p.y + r` in its column, so only another one can
        // exceed that by more than the 0.05 tolerance. At y -3 with radius 0.5, a surface above
        // -2.45 rules it out. Only the column holding its centre is tested.
        if (top[c] > p.y + r + 0.05f)
            continue;
        if (p.y > bestMatchY)
        {
            bestMatchY = p.y;
            bestMatchX = p.x;
            match = true;
        }
    }
    RandomGenerator& rng = _aim;
    if (match)
        return bestMatchX + rng.Range(-0.1f, 0.1f);

    // Ties are settled by a draw; without it an empty board, where all columns are equal, would
    // always give the leftmost.
    int lowest = 0;
    for (int c = 1; c < COLUMNS; ++c)
        if (top[c] < top[lowest] || (top[c] == top[lowest] && rng.Range(0, 2) == 0))
            lowest = c;
    return columnX(lowest) + rng.Range(-0.2f, 0.2f);
}

} // namespace game
