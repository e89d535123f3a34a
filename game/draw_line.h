/** @file
 * `DrawLine`: the dotted drop guide. Its dots (UI images, children of `root`) scroll down a
 * fixed distance every frame and return to the top at the end of the rectangle; dots in the
 * lowest 60 pixels are drawn at half alpha.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

#include <vector>

namespace engine
{
class Image;
}

namespace game
{

class DrawLine : public engine::Component
{
public:
    engine::Handle<engine::SceneObject> root;
    std::vector<engine::Handle<engine::Image>> pointImage;
    /// Local y of the top dot.
    float startPos = 0.0f;
    /// Vertical spacing between dots.
    float offset = 48.0f;
    /// Local y below which a dot returns to the top (computed by `Init`).
    float endPos = 48.0f;
    /// Distance a dot moves down per frame, in world units.
    float speed = 2.0f;

    void Init();
    void SetColor(engine::Color color);
    void SetMulColor();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override { Init(); }
    void Update(float dt) override;
};

/// Keeps the guide line under the fruit waiting in the launcher, and hides it while the
/// launcher is empty (scene glue between the level and the HUD).
class GuideLineFollower : public engine::Component
{
public:
    engine::Handle<DrawLine> line;
    /// Canvas units from the launcher fruit's centre down to the guide's top (its pivot).
    float gapBelowFruit = 70.0f;

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void LateUpdate(float dt) override;
};

} // namespace game
