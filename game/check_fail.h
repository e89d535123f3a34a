/** @file
 * `CheckFail`: the fail line. Each frame it measures how far the highest fruit in play reaches
 * above or below the line, announces the warning when fruits come near (the HUD shows it),
 * and ends the game when fruits stay above the line too long. Heights are local y under the level's fruit
 * root; positive distances mean below the line.
 */
#pragma once

#include "engine/core/component.h"

#include <optional>

namespace game
{

class LevelCtrl;

class CheckFail : public engine::Component
{
public:
    static constexpr float maxDepth = -2.4f;

    engine::Handle<LevelCtrl> myLevelCtrl;
    /// Seconds that fruits may stay above the line.
    float overMaxTime = 3.0f;

    void OpenCheck();
    void CloseCheck() { _checking = false; }
    bool IsChecking() const { return _checking; }
    /// The smallest gap between the line and the top of a fruit (largest float when none counts).
    float GetClosestDistanceY() const;

    float LastWarningDistance() const { return lastWarningDistance; }
    float OverTime() const { return overTime; }
    float LastWarningTime() const { return lastWarningTime; }

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;
    void Update(float dt) override;

private:
    /// Tells the level's listeners (the HUD) whether the warning shows, when that changes.
    void AnnounceWarning(bool warning);

    /// What the listeners were told last (none before the first check).
    std::optional<bool> _warningShown;
    float lastWarningDistance = 0.0f;
    float overTime = 0.0f;
    float lastWarningTime = 0.0f;
    bool _checking = false;
};

} // namespace game
