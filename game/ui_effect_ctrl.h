/** @file
 * `UIEffectCtrl`: shows a combo word ("Great!" and the like) with its animation, and `Bom`: a
 * blast trigger that pushes the fruits away from its position. Both are entry points for scene
 * controls and animations; the merge logic does not call them.
 */
#pragma once

#include "engine/core/component.h"

#include <stdexcept>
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
    /// The running scene's `UIEffectCtrl` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static UIEffectCtrl& Instance()
    {
        if (UIEffectCtrl* found = sInstance.Get())
            return *found;
        throw std::logic_error("UIEffectCtrl: the running scene has none");
    }
    /// The running scene's `UIEffectCtrl`, or nullptr when the scene has none.
    static UIEffectCtrl* InstanceIfAny() { return sInstance.Get(); }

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
