/** @file
 * `NormalResCtrl`: the game scene's resource holder, filled by the scene builder: the fruit
 * template of each level, the fruit pictures and merge-effect colours of the four skins, the
 * level colours and the merge-effect template.
 *
 * Every lookup by level wraps round its list (a non-negative modulo); looking up in an empty
 * list throws std::logic_error naming the list.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math_types.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace engine
{
class SceneObject;
class Sprite;
} // namespace engine

namespace game
{

class BoomEffect;
class BoxObj;

class NormalResCtrl : public engine::Component
{
public:
    /// The live component of the scene, set at its creation.
    static inline engine::Handle<NormalResCtrl> sInstance;
    /// The running scene's `NormalResCtrl` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static NormalResCtrl& Instance()
    {
        if (NormalResCtrl* found = sInstance.Get())
            return *found;
        throw std::logic_error("NormalResCtrl: the running scene has none");
    }
    /// The running scene's `NormalResCtrl`, or nullptr when the scene has none.
    static NormalResCtrl* InstanceIfAny() { return sInstance.Get(); }

    NormalResCtrl() { m_frameCalls = false; }
    NormalResCtrl(const NormalResCtrl&) = default;

    /// The fruit template of each level, in level order (templates carrying a `BoxObj`).
    std::vector<engine::Handle<engine::SceneObject>> block3DList;
    /// Kept with the scene data; the game does not use them.
    std::vector<engine::Handle<BoomEffect>> boomEffectList;
    engine::Handle<BoomEffect> selfBoomEffect;
    /// The level colours: position colorType − 1 is the colour of a colour-sheet row.
    std::vector<engine::Color> boxColorList;
    /// Fruit pictures of skins 0 to 3, in level order.
    std::vector<std::shared_ptr<engine::Sprite>> skinSprites1;
    std::vector<std::shared_ptr<engine::Sprite>> skinSprites2;
    std::vector<std::shared_ptr<engine::Sprite>> skinSprites3;
    std::vector<std::shared_ptr<engine::Sprite>> skinSprites4;
    /// Merge-effect colours of skins 0 to 3, in level order.
    std::vector<engine::Color> skinColors1;
    std::vector<engine::Color> skinColors2;
    std::vector<engine::Color> skinColors3;
    std::vector<engine::Color> skinColors4;
    /// Template of the merge effect.
    engine::Handle<BoomEffect> fruitBoomEffect;

    /// The picture of `skin` (0..3) at `level`; any other skin logs an error and answers none.
    std::shared_ptr<engine::Sprite> GetSkinSprite(int skin, int level) const;
    /// The equipped skin's picture at `level`.
    std::shared_ptr<engine::Sprite> GetEquippedSkinSprite(int level) const;
    /// The merge-effect colour of `skin` (0..3) at `level`; white for any other skin.
    engine::Color GetSkinColor(int skin, int level) const;
    /// The fruit template of `level`, or nullptr when that template is gone.
    engine::SceneObject* GetBoxTemplate(int level) const;
    /// The level colour at `level` of `boxColorList`.
    engine::Color GetBoxObjColor(int level) const;
    /// The colour of the colour-sheet row at `degree`: position colorType − 1 of
    /// `boxColorList`, or the first colour when the type is beyond the list or below 1.
    engine::Color GetDegreeColor(int degree) const;

    /// Shows the equipped skin's picture of `level` on the fruit.
    void ChangeBox(BoxObj& boxObj, int level) const;
    /// After another skin is equipped: every fruit of the running level, and the one waiting
    /// in the launcher, shows the new skin's picture of its own level.
    static void RefreshAllActiveBoxes();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

} // namespace game
