/** @file
 * `UIEffectCtrl`: shows a combo word ("Great!" and the like) with its animation, and `Bom`: a
 * blast trigger that pushes the fruits away from its position. Both are entry points for scene
 * controls and animations; the merge logic does not call them.
 */
#pragma once

#include "engine/core/component.h"

#include <vector>

namespace engine
{
class Animator;
}

namespace game
{

class UIEffectCtrl : public engine::Component
{
public:
    static inline engine::Handle<UIEffectCtrl> sInstance;

    /// The combo word objects, each with an animator that has the state "Word".
    std::vector<engine::Handle<engine::Animator>> comboTextEffectList;

    UIEffectCtrl() { RegisterMethod("HideCombEffect", &UIEffectCtrl::HideCombEffect); }

    void PlayComboEffect(int count);
    void HideCombEffect();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;
};

class Bom : public engine::Component
{
public:
    int comboBoom = 1;

    void TestBoom();
};

} // namespace game
