/** @file
 * `CongratulationPanel`: the celebration when a merge makes a fruit of level 7 or more. It
 * shows only when an interstitial may follow it (45 s after it last closed, and past the
 * first-play wait of the ad pacing); a refused showing is dropped. Its close button appears
 * after 2.5 s; closing shows an interstitial.
 *
 * `NewSkinPanel`: the celebration of a newly bought skin, with the skin's smallest fruit.
 */
#pragma once

#include "engine/core/component.h"

#include <limits>
#include <memory>

namespace engine
{
class Button;
class Image;
class Sprite;
} // namespace engine

namespace game
{

class CongratulationPanel : public engine::Component
{
public:
    static constexpr float COOLDOWN = 45.0f;
    static constexpr float NO_AD_TIME = 180.0f;

    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Image> fruitImage;

    CongratulationPanel();

    bool CanShow() const;
    void UpdateUI(const std::shared_ptr<engine::Sprite>& sprite);
    void OnClosePanel();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;

private:
    void PlayFireSound();
    void EnableCloseButton();

    /// Real seconds since start-up at the last closing in this load of the scene; the lowest
    /// finite value before, so the first showing is never held back.
    float _lastShowTime = std::numeric_limits<float>::lowest();
};

class NewSkinPanel : public engine::Component
{
public:
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Image> fruitImage;

    NewSkinPanel();

    void UpdateUI(int skinType);
    void OnClosePanel();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;

private:
    void PlayFireSound();
    void EnableCloseButton();
};

} // namespace game
