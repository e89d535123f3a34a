/** @file
 * `MoneyPanel`: the coin and cash buttons at the top of the game screen. The cash button
 * shows only to money users (installs from a paid channel); the panel listens to the ledger,
 * formats amounts for display, and flies a coin or a banknote from a start point to its
 * button when a reward arrives, from a pool of reused clones.
 *
 * The balance texts belong to the scene: the scene writes them when it is built, and a
 * balance change reported to the panel does not rewrite them.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace engine
{
class Button;
class Image;
class SceneObject;
class Sprite;
class Text;
} // namespace engine

namespace game
{

class MoneyPanel : public engine::Component
{
public:
    static constexpr int MaxCatchPoolAmount = 20;
    /// Fly-in type of coins; any other type flies cash.
    static constexpr int TYPE_COIN = 2;

    static inline engine::Handle<MoneyPanel> s_Instance;
    /// The running scene's `MoneyPanel` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static MoneyPanel& Instance()
    {
        if (MoneyPanel* found = s_Instance.Get())
            return *found;
        throw std::logic_error("MoneyPanel: the running scene has none");
    }
    /// The running scene's `MoneyPanel`, or nullptr when the scene has none.
    static MoneyPanel* InstanceIfAny() { return s_Instance.Get(); }
    /// Flights under way, from their start (before the delay) to their arrival.
    static inline int effectObjCount = 0;
    static inline int effectObjMaxCount = 20;

    engine::Handle<engine::Button> coinBtn;
    engine::Handle<engine::Button> cashBtn;
    engine::Handle<engine::Text> coinText;
    engine::Handle<engine::Text> cashText;
    /// Templates of the coin and the cash fly-in; hidden at start.
    engine::Handle<engine::SceneObject> flyCloneEffect;
    engine::Handle<engine::SceneObject> flyCloneEffect2;
    engine::Handle<engine::SceneObject> coinBtnPos;
    engine::Handle<engine::SceneObject> cashBtnPos;
    engine::Handle<engine::SceneObject> startTrans;
    engine::Handle<engine::Image> cashImage;
    float updateTime = 0.0f;

    MoneyPanel();

    void UpdateUserType();
    void ResetMoneyPanel();
    void HideSelf();
    void ShowSelf();
    void UpdateValue(bool bSuccess);
    void UpdateGoldInfo() {}
    void OnOpenBonanza() {}
    static std::string GetMoneyStr(float gold);
    void FlyEffect(int type, float delay);
    void FlyEffect(engine::Vec3 startPosition, int type, float delay);
    /// A hidden clone of that type, a new one while the pool is small enough, else none.
    engine::SceneObject* GetEffect(int type);
    engine::Routine MoveToPosition(engine::Vec3 startPosition, engine::Vec3 targetPosition, float delay,
                                   engine::Handle<engine::SceneObject> effectObj);

    const std::vector<engine::Handle<engine::SceneObject>>& CoinPool() const { return cachePool1; }
    const std::vector<engine::Handle<engine::SceneObject>>& CashPool() const { return cachePool2; }

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void ListenToLedger();

    std::vector<engine::Handle<engine::SceneObject>> cachePool1;
    std::vector<engine::Handle<engine::SceneObject>> cachePool2;
};

} // namespace game
