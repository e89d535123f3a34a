/** @file
 * `RespawnPanel`: the revive offer when the fail line ends a round. A five-second countdown
 * runs (the number counts 5, 4, 3, 2, 1 and a ring fills); the player may watch a rewarded
 * video to keep playing without the small fruits, or decline ("No, thanks", shown from half
 * time on). Declining or running out of time ends the round (the result panel opens).
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/owned_routine.h"
#include "engine/sched/routine.h"

namespace engine
{
class Button;
class Image;
class Text;
} // namespace engine

namespace game
{

class RespawnPanel : public engine::Component
{
public:
    static constexpr float COUNTDOWN = 5.0f;

    engine::Handle<engine::Button> adBtn;
    engine::Handle<engine::Button> thanksBtn;
    engine::Handle<engine::Text> timeLeftText;
    engine::Handle<engine::Image> maskImage;

    /// Restarts the countdown (any countdown still running stops first).
    void UpdateUI();
    void OnClickAd();
    void OnThanks();
    /// True while a rewarded video pauses the countdown.
    bool IsPauseTime() const { return isPauseTime; }
    /// Seconds of the countdown gone.
    float Elapsed() const { return _timer; }

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine ICountDown();
    void OnWatchAdSuccess();
    void OnWatchAdReviveFailed();

    /// The countdown; a new one stops the one before, and it stops with the panel.
    engine::OwnedRoutine countDownCor;
    bool isPauseTime = false;
    /// The rewarded video asked for and not answered yet: a second tap must not ask again.
    bool _adPending = false;
    float _timer = 0.0f;
};

} // namespace game
